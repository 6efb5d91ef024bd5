// Objectives: the objectives inside an area block with their measures, times
// and working methods; building them automatically (all anew, or step by
// step for the difficulties no objective covers yet), adding from the
// library or free, typing in them, moving, removing with an undo, a member
// with no method, and the method captions that follow the staff's labels and
// names; and the year of each objective: its status, its progress entries
// (added from a short line with Enter, newest first, removable with an undo),
// their chart with the target, and the formative evaluation.
var Objectives = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var MAX = Core.plan.LIMITS.objs;
  var NONE_HINT = "— (בלי דרך עבודה ביעד הזה; לא יודפס דבר)";
  var building = null;   // the area block the build dialog was opened for

  function has(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }
  function noneLabel(m) { return "בלי דרך עבודה עבור " + Core.sname(m); }

  function methHtml(o, m) {
    var t = has(o.meth, m.id) ? o.meth[m.id] : "", fid = "mt-" + esc(o.id) + "-" + esc(m.id);
    return '<div class="fld meth"><div class="mh"><label for="' + fid + '" data-ml="' + esc(m.id) + '">' +
      esc("דרכי עבודה: " + Core.sname(m)) + "</label>" +
      '<button type="button" class="none" data-mnone="' + esc(m.id) + '" aria-pressed="' + (t ? "false" : "true") +
      '" aria-label="' + esc(noneLabel(m)) + '" title="בלי דרך עבודה (לחיצה נוספת מחזירה את ההצעה מהמאגר)">—</button>' +
      '<button type="button" class="keep" data-mkeep="' + esc(m.id) + '" title="שמירת דרך העבודה במאגר שלי" aria-label="' +
      esc("שמירת דרך העבודה של " + Core.sname(m) + " במאגר שלי") + '">⭐</button>' +
      '<button type="button" class="keep" data-mpick="' + esc(m.id) + '" title="בחירה מהמאגר שלי" aria-label="' +
      esc("בחירת דרך עבודה ל" + Core.sname(m) + " מהמאגר שלי") + '">📚</button></div>' +
      '<textarea id="' + fid + '" data-om="' + esc(m.id) + '" maxlength="1500" rows="3" placeholder="' + esc(NONE_HINT) + '">' +
      Markup.taText(t) + "</textarea></div>";
  }

  function objHtml(o, i, n, s) {
    var id = esc(o.id);
    return '<div class="ob" data-oid="' + id + '"><div class="oh"><span class="n" aria-hidden="true">' + (i + 1) + "</span>" +
      '<textarea data-of="t" maxlength="600" rows="2" aria-label="היעד">' + Markup.taText(o.t) + "</textarea>" +
      '<button type="button" class="sq" data-oup title="למעלה" aria-label="להזיז למעלה"' + (i === 0 ? " disabled" : "") + ">▲</button>" +
      '<button type="button" class="sq" data-odown title="למטה" aria-label="להזיז למטה"' + (i === n - 1 ? " disabled" : "") + ">▼</button>" +
      '<button type="button" class="sq keep" data-okeep title="שמירת היעד והמדד שלו במאגר שלי" aria-label="שמירת היעד במאגר שלי">⭐</button>' +
      '<button type="button" class="x" data-orm title="מחיקת היעד" aria-label="מחיקת היעד">×</button></div>' +
      '<div class="om2"><label class="fld"><span class="sub">מדד הצלחה</span>' +
      '<input type="text" data-of="m" maxlength="200" placeholder="למשל: 4 מתוך 5 פעמים" value="' + esc(o.m) + '"></label>' +
      '<label class="fld"><span class="sub">מועד הערכה</span>' +
      '<input type="text" data-of="when" maxlength="60" placeholder="למשל: סוף המחצית" value="' + esc(o.when) + '"></label></div>' +
      '<div class="meths">' + s.staff.map(function (m) { return methHtml(o, m); }).join("") + "</div>" + yearHtml(o) + "</div>";
  }

  // ---- the year: status, progress entries, chart, formative evaluation ----

  var STATUSES = ["notyet", "progress", "partial", "done", "stopped"];
  function statusName(k) { return (Core.STATUS_LABEL && Core.STATUS_LABEL[k]) || k; }
  function logOf(o) { return Array.isArray(o.log) ? o.log : []; }

  function entryHtml(e) {
    var bits = [e.value];
    // The number apart only when the value does not already show it.
    if (typeof e.num === "number" && Core.numIn(e.value) !== e.num) bits.push("(" + e.num + ")");
    return '<li data-eid="' + esc(e.id) + '"><span class="ed">' + esc(Core.dmy(e.date)) + "</span> " +
      '<span class="ev">' + esc(bits.join(" ")) + "</span>" + (e.note ? ' <span class="en">' + esc(e.note) + "</span>" : "") +
      '<button type="button" class="x" data-erm title="מחיקת הרישום" aria-label="' + esc("מחיקת הרישום מ-" + Core.dmy(e.date)) + '">×</button></li>';
  }
  // Newest first; the model keeps them oldest first.
  function logHtml(o) {
    var l = logOf(o);
    return l.length ? l.slice().reverse().map(entryHtml).join("") : '<li class="hint">עוד אין רישומים. רושמים מה נמדד ולוחצים Enter.</li>';
  }
  function chartHtml(o) { return Core.chart(o, Core.target(o.m), "גרף ההתקדמות של היעד"); }

  function yearHtml(o) {
    var st = o.status || "";
    return '<div class="yr"><div class="chips st" role="group" aria-label="מצב היעד"><span class="sub">מצב:</span>' +
      STATUSES.map(function (k) {
        return '<button type="button" class="chip" data-ost="' + k + '" aria-pressed="' + (st === k ? "true" : "false") + '">' + esc(statusName(k)) + "</button>";
      }).join("") + "</div>" +
      '<div class="eadd" role="group" aria-label="רישום התקדמות">' +
      '<input type="date" data-ef="date" aria-label="תאריך הרישום" value="' + esc(Core.ymd()) + '">' +
      '<input type="text" data-ef="value" maxlength="60" aria-label="מה נמדד" placeholder="מה נמדד: 42 מילים בדקה" title="מה נמדד, למשל 42 מילים בדקה או 4 מתוך 5. המספר הראשון נכנס לגרף.">' +
      '<input type="number" data-ef="num" step="any" aria-label="מספר לגרף (לא חובה)" placeholder="מספר" title="המספר לגרף, כשהוא לא המספר הראשון שבערך">' +
      '<input type="text" data-ef="note" maxlength="300" aria-label="הערה לרישום" placeholder="הערה (לא חובה)">' +
      '<button type="button" data-eadd>➕ רישום</button></div>' +
      '<div class="yrb"><div class="yrl"><ul class="elog" data-elog aria-label="רישומי ההתקדמות, החדש למעלה">' + logHtml(o) + "</ul></div>" +
      '<div class="ochart" data-ochart>' + chartHtml(o) + "</div></div>" +
      '<label class="fld"><span class="sub">הערכה מעצבת</span>' +
      '<textarea data-oeval maxlength="1000" rows="2" placeholder="איך היעד מתקדם, מה עוזר ומה כדאי לשנות">' + Markup.taText(o.eval || "") + "</textarea></label></div>";
  }

  // Rewrites an objective's entries and chart in place (never its fields).
  function showLog(ob, o) {
    ob.querySelector("[data-elog]").innerHTML = logHtml(o);
    ob.querySelector("[data-ochart]").innerHTML = chartHtml(o);
  }
  function blockOf(o) { return document.querySelector('#areas [data-oid="' + CSS.escape(o.id) + '"]'); }
  function objNow(ctx, id) { return Core.byId(ctx.a.objs, id); }

  // The first number a value holds: "42 מילים בדקה" → 42, "4 מתוך 5" → 4.
  function numIn(t) {
    var m = /-?\d+(?:[.,]\d+)?/.exec(t || "");
    return m ? Number(m[0].replace(",", ".")) : null;
  }

  // The entry line's values as an entry; the number is the one typed, else the
  // first number in the value.
  function addEntry(ob, ctx, o) {
    var f = function (k) { return ob.querySelector('[data-ef="' + k + '"]'); };
    var value = f("value").value.trim(), numText = f("num").value.trim(), note = f("note").value.trim();
    var num = numText !== "" && isFinite(Number(numText)) ? Number(numText) : numIn(value);
    if (!value && num !== null) value = String(num);
    if (!value) {
      Base.toast("כותבים מה נמדד, למשל \"42 מילים בדקה\" או \"4 מתוך 5\".", null, true);
      f("value").focus();
      return;
    }
    var date = /^\d{4}-\d{2}-\d{2}$/.test(f("date").value) ? f("date").value : Core.ymd();
    var next = Core.plan.addEntry(ctx.s, ctx.a.id, o.id, { date: date, value: value, num: num, note: note });
    if (!next) {
      Base.toast("ליעד אחד אפשר עד 30 רישומים. כדי להוסיף, מוחקים קודם רישום ישן.", null, true);
      return;
    }
    var now = Areas.change(ctx, next);
    if (!now) return;
    showLog(ob, objNow(now, o.id));
    f("value").value = ""; f("num").value = ""; f("note").value = "";
    f("value").focus();
  }

  function removeEntry(b, ctx, o) {
    var li = b.closest("[data-eid]"), id = li && li.getAttribute("data-eid");
    var log = logOf(o), at = -1;
    log.forEach(function (e, i) { if (e.id === id) at = i; });
    if (at < 0) return;
    var entry = log[at], s = ctx.s, aid = ctx.a.id;
    var now = Areas.change(ctx, Core.plan.removeEntry(s, aid, o.id, id));
    if (!now) return;
    showLog(b.closest("[data-oid]") || blockOf(o), objNow(now, o.id));
    Base.toast("הרישום נמחק.", [{ label: "↩ ביטול", run: function () {
      var p = Editor.still(s);
      if (!p) return;
      var back = Core.plan.restoreEntry(p, aid, o.id, entry, at);
      if (!back || !Editor.update(p, back) || !Editor.isCurrent(p)) return;
      var ob = blockOf(o), a = Core.byId(Editor.plan().areas, aid), oo = a && Core.byId(a.objs, o.id);
      if (ob && oo) showLog(ob, oo);
    } }]);
  }

  // A status chip: chosen, or (pressed again) none.
  function setStatus(b, ctx, o) {
    var k = b.getAttribute("data-ost"), to = o.status === k ? "" : k;
    var now = Areas.change(ctx, Core.plan.setStatus(ctx.s, ctx.a.id, o.id, to));
    if (!now) return;
    b.parentNode.querySelectorAll("[data-ost]").forEach(function (c) {
      c.setAttribute("aria-pressed", c.getAttribute("data-ost") === to ? "true" : "false");
    });
    Areas.showReach(now);
  }

  // Enter in the entry line adds the entry.
  document.addEventListener("keydown", function (ev) {
    var el = ev.target;
    if (ev.key !== "Enter" || ev.isComposing || !el.closest || !el.closest(".eadd")) return;
    var ctx = Areas.context(el), o = ctx && objOf(el, ctx.a);
    if (!o) return;
    ev.preventDefault();
    addEntry(el.closest("[data-oid]"), ctx, o);
  });

  // What an area block shows of its objectives: the caption with the automatic
  // build, the objective blocks, and the row that adds one (the library's
  // objectives that no objective of the area comes from yet, or a free one).
  // The choices of the add row: the library's objectives that no objective of
  // the area comes from yet, then her own bank's for the domain.
  function addOptions(a, L, s) {
    var used = a.objs.map(function (o) { return o.lib; });
    var free = L.obj.filter(function (lo) { return used.indexOf(lo.id) < 0; });
    var lib = free.map(function (lo) { return '<option value="' + esc(lo.id) + '">' + esc(Core.g(lo.t, s)) + "</option>"; }).join("");
    var have = a.objs.map(function (o) { return o.t; });
    var mine = Bank.entries("obj", a.d).filter(function (e) { return have.indexOf(Core.g(e.t, s)) < 0; });
    return '<option value="">➕ יעד מהמאגר...</option>' + (mine.length || Editor.bank().items.length ?
      '<optgroup label="המאגר המובנה">' + lib + '</optgroup><optgroup label="⭐ המאגר שלי">' +
      mine.map(function (e) { return '<option value="b:' + esc(e.id) + '">⭐ ' + esc(Core.g(e.t, s)) + "</option>"; }).join("") +
      '<option value="bank">🔎 חיפוש במאגר שלי...</option></optgroup>' : lib);
  }

  function refreshBank(blk, a, L, s) {
    var sel = blk.querySelector("[data-addlib]");
    if (sel) sel.innerHTML = addOptions(a, L, s);
  }

  function html(a, L, s) {
    return '<div class="row"><span class="cap"><span aria-hidden="true">🪜</span> יעדים ודרכי עבודה <small>(לפחות 3 יעדים, ולכל אחד מהצוות דרך עבודה)</small></span>' +
      '<button type="button" class="gold" data-auto-objs><span aria-hidden="true">✨</span> בנייה אוטומטית לפי הקשיים</button></div>' +
      a.objs.map(function (o, i) { return objHtml(o, i, a.objs.length, s); }).join("") +
      '<div class="addrow"><select data-addlib aria-label="יעד מהמאגר">' + addOptions(a, L, s) +
      '</select><button type="button" data-addnew><span aria-hidden="true">➕</span> יעד חדש (כתיבה חופשית)</button></div>';
  }

  // Rewrites every method caption in place from the staff records.
  function drawMethLabels() {
    var s = Editor.plan();
    if (!s) return;
    document.querySelectorAll("#areas [data-ml]").forEach(function (el) {
      var m = Core.byId(s.staff, el.getAttribute("data-ml"));
      if (!m) return;
      el.textContent = "דרכי עבודה: " + Core.sname(m);
      var b = el.nextElementSibling;
      if (b) b.setAttribute("aria-label", noneLabel(m));
    });
  }

  function objOf(el, a) {
    var ob = el.closest("[data-oid]");
    return ob ? Core.byId(a.objs, ob.getAttribute("data-oid")) : null;
  }

  function full() {
    Base.toast("בתחום אחד אפשר עד " + MAX + " יעדים. כדי להוסיף יעד מוחקים קודם יעד אחר.", null, true);
  }

  // The block and the counts after the area's objectives changed.
  function redraw(areaId) {
    Areas.drawArea(areaId);
    EditorView.info();
  }

  // Typing in an objective's text, measure, time or a member's method.
  function input(el, ctx) {
    var o = objOf(el, ctx.a);
    if (!o) return;
    if (el.hasAttribute("data-of")) {
      var now = Areas.change(ctx, Core.plan.setObjText(ctx.s, ctx.a.id, o.id, el.getAttribute("data-of"), el.value));
      // The target follows the measure.
      if (now && el.getAttribute("data-of") === "m") {
        var ob = el.closest("[data-oid]");
        ob.querySelector("[data-ochart]").innerHTML = chartHtml(objNow(now, o.id));
      }
    } else if (el.hasAttribute("data-oeval")) {
      Areas.change(ctx, Core.plan.setEval(ctx.s, ctx.a.id, o.id, el.value));
    } else if (el.hasAttribute("data-om")) {
      if (!Areas.change(ctx, Core.plan.setMethod(ctx.s, ctx.a.id, o.id, el.getAttribute("data-om"), el.value))) return;
      var b = el.parentNode.querySelector("[data-mnone]"), none = el.value ? "false" : "true";
      if (b && b.getAttribute("aria-pressed") !== none) b.setAttribute("aria-pressed", none);
    }
  }

  // "—": the member has no method for this objective (nothing prints for it);
  // pressed again, the library's method comes back.
  function toggleNone(b, ctx, o) {
    var mid = b.getAttribute("data-mnone");
    var ta = b.closest(".meth").querySelector("[data-om]");
    var next = ta.value ? Core.plan.setMethod(ctx.s, ctx.a.id, o.id, mid, "") : Core.plan.libMethod(ctx.s, ctx.a.id, o.id, mid);
    var now = Areas.change(ctx, next);
    if (!now) return;
    var t = Core.byId(now.a.objs, o.id).meth[mid] || "";
    ta.value = t;
    b.setAttribute("aria-pressed", t ? "false" : "true");
  }

  function built(id, text) {
    Base.toast(text + " עוברים, מתקנים ומוסיפים לפי הצורך.");
    return id;
  }

  // Replaces the area's objectives by those built from its difficulties.
  function buildAll(s, id) {
    var now = Editor.still(s);
    if (!now || !Editor.update(now, Core.plan.buildObjs(now, id))) return;
    if (Editor.isCurrent(now)) redraw(id);
    built(id, "נבנו " + Core.byId(Editor.still(now).areas, id).objs.length + " יעדים עם דרכי עבודה.");
  }

  // Adds objectives only for the marked difficulties that none covers yet.
  function buildMissing(s, id) {
    var now = Editor.still(s), a = now && Core.byId(now.areas, id);
    if (!a) return;
    var before = a.objs.length, next = Core.plan.addMissingObjs(now, id);
    if (!next) { full(); return; }
    if (!Editor.update(now, next)) return;
    if (Editor.isCurrent(now)) redraw(id);
    var n = Core.byId(Editor.still(now).areas, id).objs.length - before;
    built(id, n === 1 ? "נוסף יעד אחד לקושי שעוד לא היה לו יעד." : "נוספו " + n + " יעדים לקשיים שעוד לא היה להם יעד.");
  }

  // With objectives already there, the teacher chooses: only what the marked
  // difficulties still lack (the default), or everything anew.
  function autoBuild(ctx) {
    var s = ctx.s, id = ctx.a.id;
    if (!ctx.a.dif.length) Base.toast("כדאי קודם לסמן את הקשיים, כדי שהיעדים יתאימו. בונים בינתיים לפי היעדים הבסיסיים.");
    if (!ctx.a.objs.length) { buildAll(s, id); return; }
    var missing = Core.plan.missingObjs(ctx.a).length;
    $("buildText").textContent = (missing ?
      (missing === 1 ? "לאחד הקשיים המסומנים" : "ל-" + missing + " מהקשיים המסומנים") +
      " עוד אין יעד בתחום הזה. אפשר להוסיף יעדים רק להם, ומה שכבר כתוב יישאר כמו שהוא." :
      "לכל הקשיים המסומנים כבר יש יעד בתחום הזה.") +
      " בבנייה מחדש, היעדים ודרכי העבודה שכבר כתובים בתחום הזה יוחלפו.";
    $("buildAdd").disabled = !missing;
    building = { s: s, id: id };
    Base.open("buildDlg");
  }

  // A free objective; its text field gets the focus.
  function addFree(ctx) {
    var next = Core.plan.addFreeObj(ctx.s, ctx.a.id);
    if (!next) { full(); return; }
    var now = Areas.change(ctx, next);
    if (!now) return;
    redraw(ctx.a.id);
    var o = now.a.objs[now.a.objs.length - 1];
    var t = document.querySelector('[data-oid="' + CSS.escape(o.id) + '"] [data-of="t"]');
    if (t) t.focus();
  }

  // Choosing in the library select adds that objective.
  function addLib(sel, ctx) {
    var id = sel.value;
    if (!id) return;
    if (id === "bank") {
      sel.value = "";
      Bank.open({ k: "obj", d: ctx.a.d, run: function (e) { addOwn(ctx, e); } });
      return;
    }
    if (id.indexOf("b:") === 0) { addOwn(ctx, Bank.find(id.slice(2))); return; }
    var next = Core.plan.addLibObj(ctx.s, ctx.a.id, id);
    if (!next) { full(); sel.value = ""; return; }
    if (Areas.change(ctx, next)) redraw(ctx.a.id);
  }

  // An objective of her bank joins the area in the pupil's gender and name.
  function addOwn(ctx0, e) {
    var ctx = Areas.context(ctx0.blk);
    if (!ctx || !e) return;
    var next = Core.plan.addOwnObj(ctx.s, ctx.a.id, Core.g(e.t, ctx.s), Core.g(e.m, ctx.s));
    if (!next) { full(); return; }
    if (Areas.change(ctx, next)) redraw(ctx.a.id);
  }

  function keepObj(ctx, o) {
    Bank.keep({ k: "obj", d: ctx.a.d, t: o.t, m: o.m }, ctx.s);
  }

  function keepMeth(b, ctx, o) {
    var mid = b.getAttribute("data-mkeep"), m = Core.byId(ctx.s.staff, mid);
    Bank.keep({ k: "meth", d: ctx.a.d, r: m ? m.role : "", t: o.meth[mid] || "" }, ctx.s);
  }

  // A method of her bank for this member; what was written there before can
  // come back with the message's undo.
  function pickMeth(b, ctx0, o) {
    var mid = b.getAttribute("data-mpick"), m = Core.byId(ctx0.s.staff, mid), blk = ctx0.blk;
    Bank.open({ k: "meth", d: ctx0.a.d, r: m ? m.role : "", run: function (e) {
      var ctx = Areas.context(blk);
      if (!ctx || !Core.byId(ctx.a.objs, o.id)) return;
      var before = Core.byId(ctx.a.objs, o.id).meth[mid] || "";
      var now = Areas.change(ctx, Core.plan.setMethod(ctx.s, ctx.a.id, o.id, mid, Core.g(e.t, ctx.s)));
      if (!now) return;
      showMeth(o.id, mid, Core.byId(now.a.objs, o.id).meth[mid]);
      if (before) Base.toast("דרך העבודה הוחלפה בזו מהמאגר שלך.", [{ label: "↩ ביטול", run: function () {
        var c = Areas.context(blk);
        if (!c || !Core.byId(c.a.objs, o.id)) return;
        if (Areas.change(c, Core.plan.setMethod(c.s, c.a.id, o.id, mid, before))) showMeth(o.id, mid, before);
      } }]);
    } });
  }

  function showMeth(oid, mid, t) {
    var ta = document.getElementById("mt-" + oid + "-" + mid);
    if (!ta) return;
    ta.value = t || "";
    var nb = ta.parentNode.querySelector("[data-mnone]");
    if (nb) nb.setAttribute("aria-pressed", t ? "false" : "true");
  }

  // Moves an objective up or down; the focus stays on its arrow (or the other
  // one when it no longer applies).
  function move(ctx, o, down) {
    var next = down ? Core.plan.moveObjDown(ctx.s, ctx.a.id, o.id) : Core.plan.moveObj(ctx.s, ctx.a.id, o.id);
    if (!Areas.change(ctx, next)) return;
    redraw(ctx.a.id);
    var ob = document.querySelector('[data-oid="' + CSS.escape(o.id) + '"]');
    var b = ob && ob.querySelector(down ? "[data-odown]" : "[data-oup]");
    if (b && b.disabled) b = ob.querySelector(down ? "[data-oup]" : "[data-odown]");
    if (b && !b.disabled) b.focus();
  }

  // Removes at once; the message's "↩ ביטול" puts the objective back at its place.
  function remove(ctx, o) {
    var s = ctx.s, id = ctx.a.id, at = ctx.a.objs.indexOf(o);
    if (!Areas.change(ctx, Core.plan.removeObj(s, id, o.id))) return;
    redraw(id);
    Base.toast("היעד נמחק.", [{ label: "↩ ביטול", run: function () {
      var now = Editor.still(s);
      if (!now) return;
      var back = Core.plan.restoreObj(now, id, o, at);
      if (!back) { full(); return; }
      if (!Editor.update(now, back)) return;
      if (Editor.isCurrent(now)) redraw(id);
    } }]);
  }

  // A click on an objective's button or on the block's objective actions.
  function click(b, ctx) {
    if (b.hasAttribute("data-auto-objs")) return autoBuild(ctx);
    if (b.hasAttribute("data-addnew")) return addFree(ctx);
    var o = objOf(b, ctx.a);
    if (!o) return;
    if (b.hasAttribute("data-oup")) return move(ctx, o, false);
    if (b.hasAttribute("data-odown")) return move(ctx, o, true);
    if (b.hasAttribute("data-orm")) return remove(ctx, o);
    if (b.hasAttribute("data-mnone")) return toggleNone(b, ctx, o);
    if (b.hasAttribute("data-okeep")) return keepObj(ctx, o);
    if (b.hasAttribute("data-mkeep")) return keepMeth(b, ctx, o);
    if (b.hasAttribute("data-mpick")) return pickMeth(b, ctx, o);
    if (b.hasAttribute("data-ost")) return setStatus(b, ctx, o);
    if (b.hasAttribute("data-eadd")) return addEntry(b.closest("[data-oid]"), ctx, o);
    if (b.hasAttribute("data-erm")) return removeEntry(b, ctx, o);
  }

  function fromDialog(run) {
    var job = building;
    building = null;
    Base.close("buildDlg");
    if (job) run(job.s, job.id);
  }
  $("buildAdd").addEventListener("click", function () { fromDialog(buildMissing); });
  $("buildAll").addEventListener("click", function () { fromDialog(buildAll); });

  return { html: html, drawMethLabels: drawMethLabels, input: input, addLib: addLib, click: click, refreshBank: refreshBank };
})();
