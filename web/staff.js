// Staff: the treating staff panel's rows, typing a label or a name, adding a
// member, changing a member's role and removing a member.
var Staff = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;

  // A role's options: its feminine label, and its masculine one when it differs
  // (value "key:m"); the masculine one is chosen when the member's label is it.
  function roleOptions(r, m) {
    var masc = r.m && r.m !== r.n;
    var on = r.k === m.role, mOn = on && masc && m.label === r.m;
    return '<option value="' + esc(r.k) + '"' + (on && !mOn ? " selected" : "") + ">" + esc(r.n) + "</option>" +
      (masc ? '<option value="' + esc(r.k) + ':m"' + (mOn ? " selected" : "") + ">" + esc(r.m) + "</option>" : "");
  }

  function draw() {
    var s = Editor.plan(), box = $("staff");
    if (!s || !box) return;
    if (!s.staff.length) { box.innerHTML = '<p class="hint">מוסיפים לפחות איש צוות אחד.</p>'; return; }
    box.innerHTML = heads() + s.staff.map(function (m) {
      return '<div class="srow" data-sid="' + esc(m.id) + '"><select data-f="role" aria-label="תפקיד">' +
        LIB.ROLES.map(function (r) { return roleOptions(r, m); }).join("") + "</select>" +
        '<input type="text" data-f="label" maxlength="60" placeholder="שם התפקיד במסמך" aria-label="שם התפקיד במסמך" aria-describedby="stfHint" value="' + esc(m.label) + '">' +
        '<input type="text" data-f="name" maxlength="60" placeholder="שם (לא חובה)" aria-label="שם איש הצוות" value="' + esc(m.name) + '">' +
        '<button type="button" class="x" data-rm title="הסרה" aria-label="הסרת איש הצוות">×</button></div>';
    }).join("");
  }

  // Column headings over the rows (the fields keep their own names for screen
  // readers), and what the middle one is for.
  function heads() {
    return '<p class="hint shint" id="stfHint">השם שבעמודה האמצעית הוא מה שיודפס במסמך, למשל "מחנכת הכיתה" או "מורה לחינוך מיוחד".</p>' +
      '<div class="shead" aria-hidden="true"><span>תפקיד</span><span>שם התפקיד במסמך</span><span>שם איש הצוות (לא חובה)</span><span></span></div>';
  }

  // The member whose row holds the element, in the current plan.
  function memberOf(el) {
    var row = el.closest("[data-sid]"), s = Editor.plan();
    return row && s ? Core.byId(s.staff, row.getAttribute("data-sid")) : null;
  }

  // Staff rows, area blocks and counts after the staff changed.
  function drawWithAreas() {
    draw();
    Areas.draw();
    EditorView.info();
  }

  // Typing a label or a name rewrites the method captions in place.
  function setText(el, field) {
    var s = Editor.plan(), m = memberOf(el);
    if (!m || !Editor.update(s, Core.plan.setStaffText(s, m.id, field, el.value))) return;
    Objectives.drawMethLabels();
  }

  function add() {
    var s = Editor.plan();
    if (s && Editor.update(s, Core.plan.addStaff(s))) drawWithAreas();
  }

  function changeRole(el) {
    var s = Editor.plan(), m = memberOf(el);
    var v = el.value.split(":");
    if (!m || !Editor.update(s, Core.plan.changeRole(s, m.id, v[0], v[1] === "m"))) return;
    draw();
    Areas.draw();
  }

  function remove(el) {
    var s = Editor.plan(), m = memberOf(el);
    if (!m) return;
    var role = Core.plan.roleOf(m.role);
    Base.ask("להסיר את " + (m.label || (role && role.n) || "") + "?",
      "דרכי העבודה שנכתבו עבורו בכל היעדים יימחקו.", "הסרה", function () {
        var now = Editor.still(s);
        if (!now || !Editor.update(now, Core.plan.removeStaff(now, m.id))) return;
        if (Editor.isCurrent(now)) drawWithAreas();
      });
  }

  return { draw: draw, setText: setText, add: add, changeRole: changeRole, remove: remove };
})();
