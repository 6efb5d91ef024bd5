// Areas: the domains panel. The domain picker, the area blocks of the current
// plan (a heading line that folds the block, marks, raw notes, baseline,
// goal), moving and removing an area, and rewriting the automatic texts in
// place while the pupil's details are typed. The objectives inside a block
// belong to Objectives.
//
// A full plan holds thousands of fields, so a block's body is drawn when it
// is needed: at once for the blocks in view, then as blocks come within a
// screen of the view. A body not drawn yet keeps a placeholder of its
// expected height; whatever it shows is read from the plan when it is drawn,
// so nothing in it can go stale.
var Areas = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var AUTO = "מתעדכן לבד לפי הסימונים", EDITED = "נערך ידנית";
  var PICK_GOAL = "בחירת ניסוח מהמאגר...";

  var folded = {};    // area id → true while folded to its heading line (for this session)
  var heights = {};   // area id → the body's height when it was last drawn
  var observer = null;

  function difText(p) { return Array.isArray(p) ? p[0] : (p && p.t) || ""; }
  function ic(e) { return '<span aria-hidden="true">' + e + "</span> "; }

  function chip(kind, i, text, on) {
    return '<button type="button" class="chip" data-chip="' + kind + '" data-i="' + i + '" aria-pressed="' + (on ? "true" : "false") + '">' + esc(text) + "</button>";
  }

  // Her own marks in a chip group: those of the area (pressed) and those of
  // her bank for the domain; an own mark not kept in the bank has a ⭐ beside it.
  function ownChips(kind, a, s) {
    var k = kind === "s" ? "str" : "dif", mine = kind === "s" ? a.ostr : a.odif;
    var kept = Bank.entries(k, a.d).map(function (e) { return e.t; });
    var all = mine.concat(kept.filter(function (t) { return mine.indexOf(t) < 0; }));
    return all.map(function (t) {
      var on = mine.indexOf(t) >= 0;
      var c = '<button type="button" class="chip mine' + (kept.indexOf(t) >= 0 ? " kept" : "") + '" data-ochip="' + kind + '" data-t="' + esc(t) + '" aria-pressed="' + on + '">' + esc(Core.g(t, s)) + "</button>";
      return kept.indexOf(t) >= 0 ? c : '<span class="ownm">' + c + '<button type="button" class="keep" data-keepmark="' + kind +
        '" data-t="' + esc(t) + '" title="שמירה במאגר שלי" aria-label="' + esc("שמירה במאגר שלי: " + Core.g(t, s)) + '">⭐</button></span>';
    }).join("");
  }
  function ownGroup(kind, a, s) {
    var what = kind === "s" ? "חוזקה" : "קושי";
    return '<span class="ownc" data-own="' + kind + '" style="display:contents">' + ownChips(kind, a, s) + "</span>" +
      '<button type="button" class="addown" data-addown="' + kind + '">➕ ' + what + " משלי</button>" +
      '<div class="ownadd" data-ownadd="' + kind + '" hidden><input type="text" maxlength="300" data-ownin aria-label="' +
      esc(what + " משלי") + '" placeholder="' + esc(kind === "s" ? "למשל: נהנית לעזור לחברים בכיתה" : "למשל: שוכחת להביא ציוד") + '">' +
      '<button type="button" data-ownok>הוספה</button></div>';
  }

  // The goal select is a choice of a library wording, not a second copy of
  // the goal: it rests on its prompt, and the wording the automatic goal uses
  // now carries a check mark. Choosing any wording (also that one, after the
  // goal was edited) puts its automatic text into the goal field.
  function goalOptions(a, L, s) {
    var mine = Bank.entries("goal", a.d);
    var lib = L.goals.map(function (t, i) {
      var on = a.goalAuto && i === Math.floor(a.goalI);
      return '<option value="' + i + '">' + (on ? "✓ " : "") + esc(Core.g(t, s)) + "</option>";
    }).join("");
    return '<option value="" selected>' + esc(PICK_GOAL) + "</option>" +
      (mine.length ? '<optgroup label="המאגר המובנה">' + lib + '</optgroup><optgroup label="⭐ המאגר שלי">' +
        mine.map(function (e) { return '<option value="b:' + esc(e.id) + '">⭐ ' + esc(Core.g(e.t, s)) + "</option>"; }).join("") +
        '<option value="bank">🔎 חיפוש במאגר שלי...</option></optgroup>' : lib);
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

  // "3 חוזקות · 2 קשיים · 6 יעדים" for the heading line.
  function summary(a) {
    var parts = [];
    var ns = a.str.length + a.ostr.length, nd = a.dif.length + a.odif.length;
    if (ns) parts.push(Markup.countWord(ns, " חוזקה", " חוזקות"));
    if (nd) parts.push(Markup.countWord(nd, " קושי", " קשיים"));
    parts.push(a.objs.length ? Markup.countWord(a.objs.length, " יעד", " יעדים") : "עוד אין יעדים");
    return parts.join(" · ");
  }

  // "הושגו 2 מתוך 3" once any objective of the area has a status.
  function reachText(a) {
    var set = a.objs.some(function (o) { return o.status; });
    var r = set && typeof Core.reached === "function" ? Core.reached(a) : null;
    return r && r.all ? "הושגו " + r.done + " מתוך " + r.all : "";
  }
  function reachHtml(a) {
    var t = reachText(a);
    return '<span class="reach" data-reach' + (t ? "" : " hidden") + ">" + esc(t) + "</span>";
  }
  function showReach(ctx) {
    var el = ctx.blk.querySelector("[data-reach]"), t = reachText(ctx.a);
    if (!el) return;
    el.textContent = t;
    el.hidden = !t;
  }

  function headHtml(a, k, s, L) {
    var open = !folded[a.id], n = s.areas.length;
    return '<div class="ah"><h3 id="ah-' + esc(a.id) + '"><button type="button" class="fold" data-afold aria-expanded="' + open +
      '" aria-controls="ab-' + esc(a.id) + '"><span class="chev" aria-hidden="true"></span><span>' + ic(esc(L.ic)) +
      '<span class="an">' + (k + 1) + "</span>. " + esc(L.n) + "</span></button></h3>" +
      '<span class="asum" data-asum>' + esc(summary(a)) + "</span>" +
      // The share of objectives reached joins the heading line here.
      reachHtml(a) +
      '<button type="button" class="sq" data-aup title="למעלה" aria-label="להזיז את התחום למעלה"' + (k === 0 ? " disabled" : "") + ">▲</button>" +
      '<button type="button" class="sq" data-adown title="למטה" aria-label="להזיז את התחום למטה"' + (k === n - 1 ? " disabled" : "") + ">▼</button>" +
      '<button type="button" class="x" data-arm title="מחיקת התחום" aria-label="מחיקת התחום">×</button></div>';
  }

  function bodyHtml(a, L, s) {
    var id = esc(a.id);
    return '<span class="cap" id="sc-' + id + '">' + ic("✅") + 'חוזקות <small>(לחיצה מסמנת)</small></span>' +
      '<div class="chips" role="group" aria-label="חוזקות">' +
      L.str.map(function (t, i) { return chip("s", i, Core.g(t, s), a.str.indexOf(i) >= 0); }).join("") + ownGroup("s", a, s) + "</div>" +
      '<span class="cap">' + ic("⚠️") + 'קשיים <small>(לפיהם נבנים היעדים)</small></span>' +
      '<div class="chips" role="group" aria-label="קשיים">' +
      L.dif.map(function (p, i) { return chip("d", i, Core.g(difText(p), s), a.dif.indexOf(i) >= 0); }).join("") + ownGroup("d", a, s) + "</div>" +
      '<label class="fld"><span class="cap">' + ic("📝") + 'הערות חופשיות לקו הבסיס <small>(כותבים גולמי, בלי לנסח)</small></span>' +
      '<textarea data-af="raw" maxlength="3000" rows="3" placeholder="למשל: קוראת לאט, מתוסכלת מול הכיתה, צריכה עידוד">' + Markup.taText(a.raw) + "</textarea></label>" +
      '<label class="fld"><span class="cap">' + ic("📄") + 'קו בסיס <small>(מנוסח לבד, ואפשר לתקן)</small></span>' +
      '<textarea data-af="base" maxlength="4000" rows="4">' + Markup.taText(Core.baseOf(a, s)) + "</textarea></label>" +
      blankHint(Core.baseOf(a, s)) +
      '<div class="row"><button type="button" data-regen="base">' + ic("✨") + "ניסוח מחדש</button>" +
      '<span class="auto" data-auto="base">' + (a.baseAuto ? AUTO : EDITED) + "</span></div>" +
      '<label class="fld"><span class="cap">' + ic("🏁") + "מטרת על</span>" +
      '<textarea data-af="goal" maxlength="1200" rows="2">' + Markup.taText(Core.goalOf(a, s)) + "</textarea></label>" +
      '<div class="fld goalsel"><label class="sub" for="gs-' + id + '">בחירת ניסוח מהמאגר <small>(מחליף את הנוסח שלמעלה)</small></label>' +
      '<div class="grow"><select id="gs-' + id + '" data-af="goalI">' + goalOptions(a, L, s) + "</select>" +
      '<button type="button" data-gkeep title="שמירת מטרת העל במאגר שלי">⭐ שמירה במאגר שלי</button></div></div>' +
      Objectives.html(a, L, s) +
      '<label class="fld asumm"><span class="cap">' + ic("📌") + 'סיכום שנתי של התחום <small>(לסוף השנה)</small></span>' +
      '<textarea data-af="summary" data-asumm="' + id + '" maxlength="2000" rows="2">' + Markup.taText(a.summary || "") + "</textarea></label>";
  }

  // The expected height of a body not drawn or not laid out yet: its last
  // height, or one worked out from a body of this plan measured in view.
  var sample = null;   // { per: height of one objective, staff: members then }
  var FIXED = 720;     // marks, notes, baseline, goal and the rows around the objectives
  function guess(a, s) {
    if (heights[a.id]) return heights[a.id];
    if (sample && sample.staff === s.staff.length) return Math.round(FIXED + a.objs.length * sample.per);
    var rows = Math.ceil(Math.max(1, s.staff.length) / 4);
    return FIXED + a.objs.length * (190 + rows * 130);
  }

  // After a frame: measures the drawn bodies in view and gives the bodies out
  // of view (not laid out) their expected height, so the page keeps its length
  // and a jump lands where it should.
  function measureLater() {
    requestAnimationFrame(function () {
      var s = Editor.plan(), vh = window.innerHeight || 900;
      if (!s) return;
      document.querySelectorAll("#areas .abody:not([data-pending]):not([hidden])").forEach(function (b) {
        var r = b.getBoundingClientRect(), a = Core.byId(s.areas, b.parentNode.getAttribute("data-aid"));
        if (!a || r.bottom < 0 || r.top > vh) return;
        heights[a.id] = b.offsetHeight;
        if (a.objs.length >= 3) sample = { per: (b.offsetHeight - FIXED) / a.objs.length, staff: s.staff.length };
      });
      document.querySelectorAll("#areas .abody:not([data-pending])").forEach(function (b) {
        var a = Core.byId(s.areas, b.parentNode.getAttribute("data-aid"));
        if (a) b.style.containIntrinsicSize = "auto " + guess(a, s) + "px";
      });
    });
  }

  function blockHtml(a, k, s) {
    var L = Core.dom(a.d);
    if (!L) return "";
    var id = esc(a.id);
    return '<section class="area" data-aid="' + id + '" aria-labelledby="ah-' + id + '">' + headHtml(a, k, s, L) +
      '<div class="abody" id="ab-' + id + '" data-pending style="min-height:' + guess(a, s) + 'px"' +
      (folded[a.id] ? " hidden" : "") + "></div></section>";
  }

  function blockOf(id) { return document.querySelector('#areas [data-aid="' + CSS.escape(id) + '"]'); }

  // Draws one body from the plan as it is now.
  function fill(body) {
    var s = Editor.plan(), blk = body.parentNode;
    var a = s && blk && Core.byId(s.areas, blk.getAttribute("data-aid")), L = a && Core.dom(a.d);
    if (!L) return;
    if (observer) observer.unobserve(body);
    body.innerHTML = bodyHtml(a, L, s);
    Base.hideEmoji(body);
    body.removeAttribute("data-pending");
    body.style.minHeight = "";
    body.style.containIntrinsicSize = "auto " + guess(a, s) + "px";
  }

  function pendingBodies() {
    return Array.prototype.slice.call(document.querySelectorAll("#areas [data-pending]:not([hidden])"));
  }

  // Draws the bodies that lie in the view now; those near it follow from the
  // observer before they are scrolled to.
  function fillInView() {
    var vh = window.innerHeight || 900;
    // Measured all first: filling one would lay the page out again for the next.
    pendingBodies().filter(function (b) {
      var r = b.getBoundingClientRect();
      return r.bottom > 0 && r.top < vh;
    }).forEach(fill);
  }

  // The rest as they come within a screen of the view. Bodies far from where
  // the teacher works are never drawn, so the page stays small to type in and
  // quick to leave for another plan.
  function watchRest() {
    if (observer) observer.disconnect();
    var rest = pendingBodies();
    if (!rest.length) return;
    if (typeof IntersectionObserver === "function") {
      observer = new IntersectionObserver(function (entries) {
        entries.forEach(function (e) { if (e.isIntersecting && e.target.hasAttribute("data-pending")) fill(e.target); });
      }, { rootMargin: "100% 0px" });
      rest.forEach(function (b) { observer.observe(b); });
    } else rest.forEach(fill);
  }

  // Notes the height of every drawn body, so a redraw keeps the page's length.
  function noteHeights() {
    document.querySelectorAll("#areas .abody:not([data-pending]):not([hidden])").forEach(function (b) {
      heights[b.parentNode.getAttribute("data-aid")] = b.offsetHeight;
    });
  }

  // Redraws every area block of the current plan.
  var drawnPlan = null;
  function draw() {
    var s = Editor.plan(), box = $("areas");
    if (!s || !box) return;
    // Heights only help when the same plan is drawn again (after a staff change).
    if (drawnPlan === s.id) noteHeights();
    else { heights = {}; sample = null; }
    drawnPlan = s.id;
    box.innerHTML = s.areas.length ? s.areas.map(function (a, k) { return blockHtml(a, k, s); }).join("") :
      '<p class="hint">עוד אין תחומים. לוחצים "➕ הוספת תחום", למשל קריאה או חשבון.</p>';
    fillInView();
    watchRest();
    measureLater();
  }

  // Redraws one block (its heading line and its body) after its objectives changed.
  function drawArea(id) {
    var s = Editor.plan(), blk = blockOf(id), k = -1;
    if (s) s.areas.forEach(function (a, i) { if (a.id === id) k = i; });
    if (!blk || k < 0) return draw();
    var a = s.areas[k], L = Core.dom(a.d);
    blk.querySelector(".ah").outerHTML = headHtml(a, k, s, L);
    var body = blk.querySelector(".abody");
    if (folded[id]) { body.setAttribute("data-pending", ""); body.innerHTML = ""; return; }
    fill(body);
  }

  // Rewrites the heading lines in place: numbers, summaries, which arrows apply.
  function renumber() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-aid]").forEach(function (blk, k) {
      var a = Core.byId(s.areas, blk.getAttribute("data-aid"));
      if (!a) return;
      blk.querySelector(".an").textContent = String(k + 1);
      blk.querySelector("[data-asum]").textContent = summary(a);
      blk.querySelector("[data-aup]").disabled = k === 0;
      blk.querySelector("[data-adown]").disabled = k === s.areas.length - 1;
    });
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

  function field(blk, af) { return blk.querySelector('[data-af="' + af + '"]'); }

  // Rewrites the automatic baselines and goals and the goal choices in place,
  // so the focus and the caret stay in the field being typed. Bodies not
  // drawn yet will show the new texts when they are.
  function refreshAuto() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-aid]").forEach(function (blk) {
      var a = Core.byId(s.areas, blk.getAttribute("data-aid")), L = a && Core.dom(a.d);
      if (!L || !field(blk, "base")) return;
      if (a.baseAuto) field(blk, "base").value = Core.baseline(a, s);
      showBlank(blk);
      if (a.goalAuto) field(blk, "goal").value = Core.goalText(a, s);
      field(blk, "goalI").innerHTML = goalOptions(a, L, s);
    });
  }

  // Applies a change of the block's area to the data; the block as it is now, or null.
  function change(ctx, next) {
    return Editor.update(ctx.s, next) ? reread(ctx) : null;
  }

  function showBase(ctx) {
    if (ctx.a.baseAuto) field(ctx.blk, "base").value = Core.baseline(ctx.a, ctx.s);
    showBlank(ctx.blk);
  }
  function showStatus(ctx) {
    ctx.blk.querySelector('[data-auto="base"]').textContent = ctx.a.baseAuto ? AUTO : EDITED;
  }
  function showSummary(ctx) {
    ctx.blk.querySelector("[data-asum]").textContent = summary(ctx.a);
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
    } else if (af === "summary") {
      if (change(ctx, Core.plan.setSummary(ctx.s, id, el.value))) Reviews.syncSummary(id, el.value, el);
    } else if (af === "goal") {
      var was = ctx.a.goalAuto;
      now = change(ctx, Core.plan.editGoal(ctx.s, id, el.value));
      // No library wording is the goal any more: the check mark goes.
      if (now && was) field(now.blk, "goalI").innerHTML = goalOptions(now.a, Core.dom(now.a.d), now.s);
    } else return false;
    return true;
  }

  function chooseGoal(el, ctx) {
    var v = el.value;
    if (v === "") return;
    if (v === "bank") {
      el.value = "";
      Bank.open({ k: "goal", d: ctx.a.d, run: function (e) { ownGoal(ctx, e); } });
      return;
    }
    if (v.indexOf("b:") === 0) { ownGoal(ctx, Bank.find(v.slice(2))); return; }
    var now = change(ctx, Core.plan.chooseGoal(ctx.s, ctx.a.id, Number(v)));
    if (!now) return;
    field(now.blk, "goal").value = Core.goalText(now.a, now.s);
    el.innerHTML = goalOptions(now.a, Core.dom(now.a.d), now.s);
  }

  // A goal of her bank, in the pupil's gender and name, becomes the area's goal.
  function ownGoal(ctx0, e) {
    var ctx = reread(ctx0);
    if (!ctx || !e) return;
    var now = change(ctx, Core.plan.editGoal(ctx.s, ctx.a.id, Core.g(e.t, ctx.s)));
    if (!now) return;
    field(now.blk, "goal").value = now.a.goal;
    field(now.blk, "goalI").innerHTML = goalOptions(now.a, Core.dom(now.a.d), now.s);
  }

  // ---- her own marks -------------------------------------------------------------

  function toggleOwn(btn, ctx) {
    var kind = btn.getAttribute("data-ochip"), t = btn.getAttribute("data-t");
    var next = Core.plan.toggleOwn(ctx.s, ctx.a.id, kind, t);
    if (!next) { Base.toast("בתחום אחד אפשר עד " + Core.OWN_MAX + " " + (kind === "s" ? "חוזקות" : "קשיים") + " משלי.", null, true); return; }
    var now = change(ctx, next);
    if (!now) return;
    drawOwn(now, kind);
    showBase(now);
    showSummary(now);
  }

  function drawOwn(ctx, kind) {
    var box = ctx.blk.querySelector('[data-own="' + kind + '"]');
    if (box) { box.innerHTML = ownChips(kind, ctx.a, ctx.s); Base.hideEmoji(box); }
  }

  function openOwn(btn, ctx) {
    var row = ctx.blk.querySelector('[data-ownadd="' + btn.getAttribute("data-addown") + '"]');
    row.hidden = false;
    row.querySelector("input").focus();
  }

  // A mark she writes joins the area as a template (the name, the grade and
  // the words of the pupil's gender found), so that it reads right for the
  // pupil and can be kept for others.
  function addOwn(row, ctx) {
    var kind = row.getAttribute("data-ownadd"), inp = row.querySelector("input"), text = inp.value.trim().replace(/[.]+$/, "");
    if (!text) { inp.focus(); return; }
    var t = Core.bank.template(text, ctx.s).t;
    var mine = kind === "s" ? ctx.a.ostr : ctx.a.odif;
    if (mine.indexOf(t) >= 0) { inp.value = ""; row.hidden = true; return; }
    var next = Core.plan.toggleOwn(ctx.s, ctx.a.id, kind, t);
    if (!next) { Base.toast("בתחום אחד אפשר עד " + Core.OWN_MAX + " " + (kind === "s" ? "חוזקות" : "קשיים") + " משלי.", null, true); return; }
    var now = change(ctx, next);
    if (!now) return;
    inp.value = "";
    row.hidden = true;
    drawOwn(now, kind);
    showBase(now);
    showSummary(now);
    var keepBtn = now.blk.querySelector('[data-own="' + kind + '"] [data-keepmark][data-t="' + CSS.escape(t) + '"]');
    if (keepBtn) keepBtn.focus();
  }

  function keepMark(btn, ctx) {
    var kind = btn.getAttribute("data-keepmark");
    Bank.keep({ k: kind === "s" ? "str" : "dif", d: ctx.a.d, t: Core.g(btn.getAttribute("data-t"), ctx.s) }, ctx.s);
  }

  function keepGoal(ctx) {
    Bank.keep({ k: "goal", d: ctx.a.d, t: Core.goalOf(ctx.a, ctx.s) }, ctx.s);
  }

  // The bank changed: her chips, goal choices and objective choices of every
  // drawn block are drawn again; no field being typed in is touched.
  function refreshBank() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-aid]").forEach(function (blk) {
      var a = Core.byId(s.areas, blk.getAttribute("data-aid")), L = a && Core.dom(a.d);
      if (!L || !field(blk, "goalI")) return;
      var ctx = { blk: blk, a: a, s: s };
      drawOwn(ctx, "s");
      drawOwn(ctx, "d");
      field(blk, "goalI").innerHTML = goalOptions(a, L, s);
      Objectives.refreshBank(blk, a, L, s);
    });
  }

  function toggleMark(btn, ctx) {
    var kind = btn.getAttribute("data-chip"), i = Number(btn.getAttribute("data-i"));
    var was = (kind === "s" ? ctx.a.str : ctx.a.dif).indexOf(i) >= 0;
    var now = change(ctx, Core.plan.toggleMark(ctx.s, ctx.a.id, kind, i));
    if (!now) return;
    btn.setAttribute("aria-pressed", was ? "false" : "true");
    showBase(now);
    showSummary(now);
  }

  function regenBase(ctx) {
    var now = change(ctx, Core.plan.regenBase(ctx.s, ctx.a.id));
    if (!now) return;
    showBase(now);
    showStatus(now);
  }

  // Folding a block to its heading line, or opening it again.
  function setFolded(blk, on) {
    var id = blk.getAttribute("data-aid"), body = blk.querySelector(".abody");
    if (on) folded[id] = true;
    else delete folded[id];
    blk.querySelector("[data-afold]").setAttribute("aria-expanded", on ? "false" : "true");
    body.hidden = on;
    if (!on && body.hasAttribute("data-pending")) fill(body);
  }

  function foldAll(on) {
    document.querySelectorAll("#areas [data-aid]").forEach(function (blk) { setFolded(blk, on); });
    if (!on) watchRest();
  }

  // Moves an area block one place up or down in the page, without drawing it
  // again, and keeps the focus on the arrow pressed (or the other when that
  // one no longer applies).
  function moveArea(ctx, down, btn) {
    var s = ctx.s, next = down ? Core.plan.moveAreaDown(s, ctx.a.id) : Core.plan.moveArea(s, ctx.a.id);
    if (!Editor.update(s, next)) return;
    var blk = ctx.blk, box = blk.parentNode;
    if (down) box.insertBefore(blk.nextElementSibling, blk);
    else box.insertBefore(blk, blk.previousElementSibling);
    renumber();
    EditorView.info();
    var b = btn.disabled ? blk.querySelector(down ? "[data-aup]" : "[data-adown]") : btn;
    if (b && !b.disabled) b.focus();
  }

  function removeArea(ctx) {
    var L = Core.dom(ctx.a.d), s = ctx.s, id = ctx.a.id;
    Base.ask("למחוק את התחום \"" + (L ? L.n : "") + "\"?", "קו הבסיס, המטרה והיעדים של התחום יימחקו.", "מחיקה", function () {
      var now = Editor.still(s);
      if (!now || !Editor.update(now, Core.plan.removeArea(now, id))) return;
      if (Editor.isCurrent(now)) {
        var blk = blockOf(id);
        if (blk && Editor.plan().areas.length) { blk.remove(); renumber(); }
        else draw();
        EditorView.info();
      }
      PlanList.draw();
    });
  }

  // A click on a button inside an area block.
  function click(b, ctx) {
    if (b.hasAttribute("data-chip")) return toggleMark(b, ctx);
    if (b.hasAttribute("data-ochip")) return toggleOwn(b, ctx);
    if (b.hasAttribute("data-addown")) return openOwn(b, ctx);
    if (b.hasAttribute("data-ownok")) return addOwn(b.closest("[data-ownadd]"), ctx);
    if (b.hasAttribute("data-keepmark")) return keepMark(b, ctx);
    if (b.hasAttribute("data-gkeep")) return keepGoal(ctx);
    if (b.hasAttribute("data-regen")) return regenBase(ctx);
    if (b.hasAttribute("data-fill")) return selectBlank(ctx);
    if (b.hasAttribute("data-afold")) return setFolded(ctx.blk, b.getAttribute("aria-expanded") === "true");
    if (b.hasAttribute("data-aup")) return moveArea(ctx, false, b);
    if (b.hasAttribute("data-adown")) return moveArea(ctx, true, b);
    if (b.hasAttribute("data-arm")) return removeArea(ctx);
    Objectives.click(b, ctx);
  }

  // Shows an area from the section list: its heading at the top of the view.
  function jump(id) {
    var blk = blockOf(id);
    if (!blk) return;
    var body = blk.querySelector(".abody");
    if (!body.hidden && body.hasAttribute("data-pending")) fill(body);
    reveal(blk);
    blk.querySelector("[data-afold]").focus({ preventScroll: true });
  }

  // Brings a block's heading to the top of the view. Blocks out of view are
  // not laid out (content-visibility), so the distance is only known once the
  // blocks near it have been: the jump is made again over the next frames
  // until the heading stays where it belongs.
  function reveal(blk) {
    var frames = 0, still = 0;
    blk.scrollIntoView({ block: "start" });
    var at = blk.getBoundingClientRect().top;
    (function check() {
      requestAnimationFrame(function () {
        var now = blk.getBoundingClientRect().top;
        if (Math.abs(now - at) > 1) { blk.scrollIntoView({ block: "start" }); at = blk.getBoundingClientRect().top; still = 0; }
        else still++;
        if (++frames < 30 && still < 4) check();
      });
    })();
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

  // A new area joins the end of the page; the blocks before it stay as they are.
  function addDomain(d) {
    var s = Editor.plan();
    if (!s || !Editor.update(s, Core.plan.addArea(s, d))) return;
    Base.close("domDlg");
    s = Editor.plan();
    var a = s.areas[s.areas.length - 1], box = $("areas");
    if (s.areas.length === 1) box.innerHTML = "";
    box.insertAdjacentHTML("beforeend", blockHtml(a, s.areas.length - 1, s));
    var blk = blockOf(a.id);
    fill(blk.querySelector(".abody"));
    renumber();
    EditorView.info();
    PlanList.draw();
    reveal(blk);
  }

  // Enter in the line of an own mark adds it.
  document.addEventListener("keydown", function (ev) {
    var el = ev.target;
    if (ev.key !== "Enter" || ev.isComposing || !el.hasAttribute || !el.hasAttribute("data-ownin")) return;
    var ctx = context(el);
    if (!ctx) return;
    ev.preventDefault();
    addOwn(el.closest("[data-ownadd]"), ctx);
  });

  $("dpick").addEventListener("click", function (ev) {
    var b = ev.target.closest("[data-d]");
    if (b && !b.disabled) addDomain(b.getAttribute("data-d"));
  });

  return {
    draw: draw, drawArea: drawArea, context: context, change: change, refreshAuto: refreshAuto,
    input: input, chooseGoal: chooseGoal, click: click, openPicker: openPicker, jump: jump, foldAll: foldAll,
    showReach: showReach, refreshBank: refreshBank, addOwn: addOwn
  };
})();
