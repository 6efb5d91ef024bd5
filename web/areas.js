// Areas: the domains panel. The domain picker, the area blocks of the current
// plan (marks, raw notes, baseline, goal), moving and removing an area, and
// rewriting the automatic texts in place while the pupil's details are typed.
// The objectives inside a block belong to Objectives.
var Areas = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var AUTO = "מתעדכן לבד לפי הסימונים", EDITED = "נערך ידנית";

  function difText(p) { return Array.isArray(p) ? p[0] : (p && p.t) || ""; }
  function motion() { return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth"; }

  function chip(kind, i, text, on) {
    return '<button type="button" class="chip" data-chip="' + kind + '" data-i="' + i + '" aria-pressed="' + (on ? "true" : "false") + '">' + esc(text) + "</button>";
  }

  function goalOptions(a, L, s) {
    return L.goals.map(function (t, i) {
      return '<option value="' + i + '"' + (i === Math.floor(a.goalI) ? " selected" : "") + ">" + esc(Core.g(t, s)) + "</option>";
    }).join("");
  }

  // A baseline that still holds a measured blank ("__") says so under the
  // field; the button selects the next blank so that typing replaces it.
  var BLANK_TEXT = "✏️ בקו הבסיס יש מספר חסר (__): לוחצים כאן וכותבים אותו.";
  function blankHint(text) {
    return '<p class="hint" data-blank' + (Core.blanks(text) ? "" : " hidden") + '><button type="button" data-fill>' + BLANK_TEXT + "</button></p>";
  }
  function showBlank(blk) {
    var ta = blk.querySelector('[data-af="base"]'), hint = blk.querySelector("[data-blank]");
    if (ta && hint) hint.hidden = !Core.blanks(ta.value);
  }
  function selectBlank(ctx) {
    var ta = ctx.blk.querySelector('[data-af="base"]');
    var at = ta.value.indexOf(Core.BLANK, ta.selectionEnd || 0);
    if (at < 0) at = ta.value.indexOf(Core.BLANK);
    if (at < 0) return showBlank(ctx.blk);
    ta.focus();
    ta.setSelectionRange(at, at + Core.BLANK.length);
  }

  function areaHtml(a, k, s) {
    var L = Core.dom(a.d);
    if (!L) return "";
    return '<div class="area" data-aid="' + esc(a.id) + '" style="scroll-margin-top:96px">' +
      '<div class="ah"><h3>' + esc(L.ic + " " + (k + 1) + ". " + L.n) + "</h3>" +
      '<button type="button" class="sq" data-aup title="למעלה" aria-label="להזיז את התחום למעלה">▲</button>' +
      '<button type="button" class="x" data-arm title="מחיקת התחום" aria-label="מחיקת התחום">×</button></div>' +
      '<span class="cap">✅ חוזקות <small>(לחיצה מסמנת)</small></span><div class="chips">' +
      L.str.map(function (t, i) { return chip("s", i, Core.g(t, s), a.str.indexOf(i) >= 0); }).join("") + "</div>" +
      '<span class="cap">⚠️ קשיים <small>(לפיהם נבנים היעדים)</small></span><div class="chips">' +
      L.dif.map(function (p, i) { return chip("d", i, Core.g(difText(p), s), a.dif.indexOf(i) >= 0); }).join("") + "</div>" +
      '<label class="fld"><span class="cap">📝 הערות חופשיות לקו הבסיס <small>(כותבים גולמי, בלי לנסח)</small></span>' +
      '<textarea data-af="raw" maxlength="3000" rows="3" placeholder="למשל: קוראת לאט, מתוסכלת מול הכיתה, צריכה עידוד">' + Markup.taText(a.raw) + "</textarea></label>" +
      '<label class="fld"><span class="cap">📄 קו בסיס <small>(מנוסח לבד, ואפשר לתקן)</small></span>' +
      '<textarea data-af="base" maxlength="4000" rows="4">' + Markup.taText(Core.baseOf(a, s)) + "</textarea></label>" +
      blankHint(Core.baseOf(a, s)) +
      '<div class="row"><button type="button" data-regen="base">✨ ניסוח מחדש</button>' +
      '<span class="auto" data-auto="base">' + (a.baseAuto ? AUTO : EDITED) + "</span></div>" +
      '<span class="cap">🏁 מטרת על</span>' +
      '<select class="goalsel" data-af="goalI" aria-label="נוסח מטרת העל">' + goalOptions(a, L, s) + "</select>" +
      '<textarea data-af="goal" maxlength="1200" rows="2" aria-label="מטרת העל">' + Markup.taText(Core.goalOf(a, s)) + "</textarea>" +
      Objectives.html(a, L, s) +
      "</div>";
  }

  // Redraws every area block of the current plan.
  function draw() {
    var s = Editor.plan(), box = $("areas");
    if (!s || !box) return;
    box.innerHTML = s.areas.length ? s.areas.map(function (a, k) { return areaHtml(a, k, s); }).join("") :
      '<p class="hint">עוד אין תחומים. לוחצים "➕ הוספת תחום", למשל קריאה או חשבון.</p>';
  }

  // The area block around an element, with its area and the current plan.
  function context(el) {
    var blk = el.closest("[data-aid]"), s = Editor.plan();
    if (!blk || !s) return null;
    var a = Core.byId(s.areas, blk.getAttribute("data-aid"));
    return a ? { blk: blk, a: a, s: s } : null;
  }

  // The same block after a change of its plan, read again from the data.
  function reread(ctx) {
    var s = Editor.plan(), a = s && Core.byId(s.areas, ctx.a.id);
    return a ? { blk: ctx.blk, a: a, s: s } : null;
  }

  // Rewrites the automatic baselines and goals and the goal choices in place,
  // so the focus and the caret stay in the field being typed.
  function refreshAuto() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-aid]").forEach(function (blk) {
      var a = Core.byId(s.areas, blk.getAttribute("data-aid")), L = a && Core.dom(a.d);
      if (!L) return;
      if (a.baseAuto) blk.querySelector('[data-af="base"]').value = Core.baseline(a, s);
      showBlank(blk);
      if (a.goalAuto) blk.querySelector('[data-af="goal"]').value = Core.goalText(a, s);
      blk.querySelector('[data-af="goalI"]').innerHTML = goalOptions(a, L, s);
    });
  }

  // Applies a change of the block's area to the data; the block as it is now, or null.
  function change(ctx, next) {
    return Editor.update(ctx.s, next) ? reread(ctx) : null;
  }

  function showBase(ctx) {
    if (ctx.a.baseAuto) ctx.blk.querySelector('[data-af="base"]').value = Core.baseline(ctx.a, ctx.s);
    showBlank(ctx.blk);
  }
  function showStatus(ctx) {
    ctx.blk.querySelector('[data-auto="base"]').textContent = ctx.a.baseAuto ? AUTO : EDITED;
  }

  // Typing in the block's own fields (raw notes, baseline, goal).
  function input(el, ctx) {
    var af = el.getAttribute("data-af"), id = ctx.a.id, now;
    if (af === "raw") {
      now = change(ctx, Core.plan.setRaw(ctx.s, id, el.value));
      if (now) showBase(now);
    } else if (af === "base") {
      now = change(ctx, Core.plan.editBase(ctx.s, id, el.value));
      if (now) { showStatus(now); showBlank(now.blk); }
    } else if (af === "goal") {
      change(ctx, Core.plan.editGoal(ctx.s, id, el.value));
    } else return false;
    return true;
  }

  function chooseGoal(el, ctx) {
    var now = change(ctx, Core.plan.chooseGoal(ctx.s, ctx.a.id, Number(el.value)));
    if (now) now.blk.querySelector('[data-af="goal"]').value = Core.goalText(now.a, now.s);
  }

  function toggleMark(btn, ctx) {
    var kind = btn.getAttribute("data-chip"), i = Number(btn.getAttribute("data-i"));
    var was = (kind === "s" ? ctx.a.str : ctx.a.dif).indexOf(i) >= 0;
    var now = change(ctx, Core.plan.toggleMark(ctx.s, ctx.a.id, kind, i));
    if (!now) return;
    btn.setAttribute("aria-pressed", was ? "false" : "true");
    showBase(now);
  }

  function regenBase(ctx) {
    var now = change(ctx, Core.plan.regenBase(ctx.s, ctx.a.id));
    if (!now) return;
    showBase(now);
    showStatus(now);
  }

  // Swaps a record with the one before it, redraws, and keeps the focus on its ▲.
  function moved(s, next, attr, btnAttr, id) {
    if (!Editor.update(s, next)) return;
    draw();
    var b = document.querySelector("[" + attr + '="' + CSS.escape(id) + '"] [' + btnAttr + "]");
    if (b) b.focus();
  }

  function removeArea(ctx) {
    var L = Core.dom(ctx.a.d), s = ctx.s, id = ctx.a.id;
    Base.ask("למחוק את התחום \"" + (L ? L.n : "") + "\"?", "קו הבסיס, המטרה והיעדים של התחום יימחקו.", "מחיקה", function () {
      var now = Editor.still(s);
      if (!now || !Editor.update(now, Core.plan.removeArea(now, id))) return;
      if (Editor.isCurrent(now)) { draw(); EditorView.info(); }
      PlanList.draw();
    });
  }

  // A click on a button inside an area block.
  function click(b, ctx) {
    if (b.hasAttribute("data-chip")) return toggleMark(b, ctx);
    if (b.hasAttribute("data-regen")) return regenBase(ctx);
    if (b.hasAttribute("data-fill")) return selectBlank(ctx);
    if (b.hasAttribute("data-aup")) return moved(ctx.s, Core.plan.moveArea(ctx.s, ctx.a.id), "data-aid", "data-aup", ctx.a.id);
    if (b.hasAttribute("data-arm")) return removeArea(ctx);
    Objectives.click(b, ctx);
  }

  // ---- the domain picker -------------------------------------------------------

  function openPicker() {
    var s = Editor.plan();
    if (!s) return;
    if (!Core.plan.room(s.areas, "areas")) {
      Base.toast("בתוכנית אחת אפשר עד " + Core.plan.LIMITS.areas + " תחומים.", null, true);
      return;
    }
    var have = s.areas.map(function (a) { return a.d; });
    $("dpick").innerHTML = LIB.DOMAINS.map(function (L) {
      return '<button type="button" data-d="' + esc(L.id) + '"' + (have.indexOf(L.id) >= 0 ? " disabled" : "") +
        '><span class="di" aria-hidden="true">' + esc(L.ic) + "</span><span>" + esc(L.n) + "</span></button>";
    }).join("");
    Base.open("domDlg");
  }

  function addDomain(d) {
    var s = Editor.plan();
    if (!s || !Editor.update(s, Core.plan.addArea(s, d))) return;
    Base.close("domDlg");
    draw();
    EditorView.info();
    PlanList.draw();
    var list = Editor.plan().areas;
    var blk = document.querySelector('[data-aid="' + CSS.escape(list[list.length - 1].id) + '"]');
    if (blk) blk.scrollIntoView({ behavior: motion(), block: "start" });
  }

  $("dpick").addEventListener("click", function (ev) {
    var b = ev.target.closest("[data-d]");
    if (b && !b.disabled) addDomain(b.getAttribute("data-d"));
  });

  return {
    draw: draw, context: context, change: change, refreshAuto: refreshAuto,
    input: input, chooseGoal: chooseGoal, click: click, moved: moved, openPicker: openPicker
  };
})();
