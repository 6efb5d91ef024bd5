// PlanList: the plan list at the side (search, count, items, choosing a plan)
// and the actions that add or remove a whole plan: new, duplicate, delete.
var PlanList = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var MAX = Core.plan.LIMITS.plans;

  function draw() {
    var q = $("find").value.trim();
    var doc = Editor.data(), all = doc.students, html = "";
    $("cnt").textContent = all.length ? String(all.length) : "";
    all.forEach(function (s) {
      if (q && (s.name + " " + s.grade + " " + s.school).indexOf(q) < 0) return;
      var nm = s.name.trim();
      var ini = nm ? Array.from(nm)[0] : "?";
      var n = s.areas.length, parts = [];
      if (s.grade) parts.push("כיתה " + s.grade);
      parts.push(n ? Markup.count(n, "areas") : "עוד אין תחומים");
      var on = s.id === doc.cur;
      html += '<button type="button" class="si' + (on ? " on" : "") + '" data-s="' + esc(s.id) + '"' +
        (on ? ' aria-current="true"' : "") + '><span class="ini" aria-hidden="true">' + esc(ini) +
        '</span><span class="it"><b>' + esc(s.name || "(בלי שם)") + "</b><small>" + esc(parts.join(" · ")) +
        "</small></span></button>";
    });
    $("sl").innerHTML = html || '<p class="hint">' + (q ? "לא נמצא." : "עוד אין תוכניות.") + "</p>";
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
    drawAll();
    window.scrollTo(0, 0);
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
  $("newBtn").addEventListener("click", newPlan);
  $("newBtn2").addEventListener("click", newPlan);

  return { draw: draw, drawAll: drawAll, newPlan: newPlan, duplicate: duplicate, remove: remove };
})();
