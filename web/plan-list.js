// PlanList: the plan list at the side (search, count, items, choosing a plan)
// and the actions that add or remove a whole plan: new, duplicate, delete.
var PlanList = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var MAX = Core.plan.LIMITS.plans;

  var REVIEW_NAME = { mid: "ישיבת אמצע שנה", end: "ישיבת סוף שנה" };

  // The review the plan waits for, marked when its day has passed.
  function dueLine(s, today) {
    var due = Core.dueReview(s, today);
    if (!due) return { text: "", late: false };
    return { text: (due.overdue ? "⚠ באיחור: " : "🗓 ") + REVIEW_NAME[due.kind] + " " + Core.dmy(due.date), late: due.overdue };
  }

  // The share of the objectives reached, once progress is recorded at all.
  function hasStatus(s) {
    return s.areas.some(function (a) { return a.objs.some(function (o) { return !!o.status; }); });
  }

  function itemHtml(s, on, today) {
    var nm = s.name.trim();
    var ini = nm ? Array.from(nm)[0] : "?";
    var n = s.areas.length, parts = [];
    if (s.grade) parts.push("כיתה " + s.grade);
    parts.push(n ? Markup.count(n, "areas") : "עוד אין תחומים");
    if (hasStatus(s)) { var r = Core.reached(s); parts.push("הושגו " + r.done + " מתוך " + r.all); }
    var yr = dueLine(s, today);
    return '<button type="button" class="si' + (on ? " on" : "") + (yr.late ? " late" : "") + '" data-s="' + esc(s.id) + '"' +
      (on ? ' aria-current="true"' : "") + '><span class="ini" aria-hidden="true">' + esc(ini) +
      '</span><span class="it"><b>' + esc(s.name || "(בלי שם)") + "</b><small>" + esc(parts.join(" · ")) +
      "</small>" + (yr.text ? '<span class="due">' + esc(yr.text) + "</span>" : "") + "</span></button>";
  }

  // The list in the order of the next due review, or as the plans are kept.
  var byDue = false;
  function setSort(on) {
    byDue = on;
    $("sortDue").setAttribute("aria-pressed", on ? "true" : "false");
    draw();
  }

  // What the list shows now: the search, the plan records in order, the current id.
  var shown = { q: null, recs: [], cur: null };

  function sameIds(a, b) {
    if (a.length !== b.length) return false;
    for (var i = 0; i < a.length; i++) if (a[i].id !== b[i].id) return false;
    return true;
  }

  // Redraws the list. When the same plans are listed as before (typing a
  // name, choosing another plan), only the items whose plan changed are
  // drawn again, so a keystroke costs one item, not five hundred.
  function draw() {
    var q = $("find").value.trim();
    var doc = Editor.data(), all = doc.students, sl = $("sl");
    $("cnt").textContent = all.length ? String(all.length) : "";
    var list = q ? all.filter(function (s) { return (s.name + " " + s.grade + " " + s.school).indexOf(q) >= 0; }) : all;
    var today = Core.ymd();
    if (byDue) list = Core.plan.byDue(list, today);
    var was = shown;
    shown = { q: q, recs: list, cur: doc.cur, today: today };
    if (list.length && was.q === q && was.today === today && sameIds(list, was.recs) && sl.children.length === list.length) {
      for (var i = 0; i < list.length; i++) {
        var on = list[i].id === doc.cur;
        if (list[i] !== was.recs[i] || on !== (list[i].id === was.cur)) sl.children[i].outerHTML = itemHtml(list[i], on, today);
      }
      return;
    }
    sl.innerHTML = list.length ? list.map(function (s) { return itemHtml(s, s.id === doc.cur, today); }).join("") :
      '<p class="hint">' + (q ? "לא נמצא." : "עוד אין תוכניות.") + "</p>";
  }

  // The list and the editor after the current plan or the list changed.
  function drawAll() {
    draw();
    EditorView.draw();
  }

  function choose(id) {
    var doc = Editor.data(), next = Core.plan.choose(doc, id);
    if (next === doc) return;
    Editor.replace(next);
    // At the top first, so the editor draws what will be in view.
    window.scrollTo(0, 0);
    drawAll();
  }

  // Creates a plan, puts it first and makes it current; the name field gets the focus.
  function newPlan() {
    if (!Editor.arrived()) {
      // Over a damaged data file nothing is written until the teacher chooses what to bring back.
      if (Editor.damage()) Backups.damaged();
      return null;
    }
    var next = Core.plan.newPlan(Editor.data());
    if (!next) {
      Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי להוסיף תוכנית חדשה מוחקים קודם תוכנית ישנה (אפשר לשמור אותה לפני כן בגיבוי).", null, true);
      return null;
    }
    Editor.replace(next, true);
    drawAll();
    setTimeout(function () { var f = $("fName"); if (f) f.focus(); }, 50);
    return Editor.plan();
  }

  function duplicate() {
    var doc = Editor.data(), next = Core.plan.duplicate(doc, doc.cur);
    if (next === doc) return;
    if (!next) {
      Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי לשכפל מוחקים קודם תוכנית ישנה.", null, true);
      return;
    }
    Editor.replace(next, true);
    drawAll();
    Base.toast("התוכנית שוכפלה. משנים את השם והפרטים.");
  }

  // The next year's plan of the current one, first and current; the old plan
  // stays as it is.
  function nextYear() {
    var doc = Editor.data(), s = Editor.plan();
    if (!s) return;
    var next = Core.plan.addNextYear(doc, s.id, Core.ymd());
    if (next === doc) return;
    if (!next) {
      Base.toast("אפשר לשמור עד " + MAX + " תוכניות. כדי לפתוח תוכנית לשנה הבאה מוחקים קודם תוכנית ישנה.", null, true);
      return;
    }
    Editor.replace(next, true);
    window.scrollTo(0, 0);
    drawAll();
    var n = Editor.plan();
    Base.toast("➡ נפתחה התוכנית לשנה הבאה" + (n.year ? " (" + n.year + ")" : "") + ". התוכנית הקודמת נשמרה כמו שהיא. " +
      (n.year ? "" : "ממלאים את שנת הלימודים, ") + "מעדכנים את קו הבסיס של כל תחום.");
  }

  // Deletes the current plan after a confirmation; the message that follows
  // carries "↩ ביטול", which puts the plan back where it was.
  function remove() {
    var s = Editor.plan();
    if (!s) return;
    var who = s.name || "התלמיד/ה";
    Base.ask("למחוק את התוכנית של " + who + "?",
      "אפשר לבטל מיד אחרי המחיקה, ואחר כך להחזיר את התוכנית מ\"היסטוריה\" בחלון הגיבוי.", "מחיקה", function () {
        var now = Editor.still(s);
        if (!now) return;
        var at = Editor.data().students.indexOf(now);
        Editor.replace(Core.plan.deletePlan(Editor.data(), now.id), true);
        drawAll();
        Base.toast("התוכנית של " + who + " נמחקה.", [{ label: "↩ ביטול", run: function () {
          if (Editor.bringBack(now, at)) drawAll();
        } }]);
      });
  }

  $("find").addEventListener("input", draw);
  $("sl").addEventListener("click", function (ev) {
    var b = ev.target.closest("[data-s]");
    if (b) choose(b.getAttribute("data-s"));
  });
  $("sortDue").addEventListener("click", function () { setSort(!byDue); });
  $("newBtn").addEventListener("click", newPlan);
  $("newBtn2").addEventListener("click", newPlan);

  return { draw: draw, drawAll: drawAll, newPlan: newPlan, duplicate: duplicate, nextYear: nextYear, remove: remove };
})();
