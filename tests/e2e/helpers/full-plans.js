// Full plans for the editor benchmark and the long-plan journeys: every plan has 12 areas, each with 12
// objectives, and 8 staff members with a working method for every objective,
// built with the page's own plan rules from the phrase library.
"use strict";
const path = require("path");
const { Core, LIB } = require(path.join(__dirname, "..", "..", "web", "load.js"));

function fullPlan(k) {
  let doc = Core.plan.newPlan(Core.normalize(null));
  let s = doc.students[0];
  s = Core.plan.setDetail(s, "name", "תלמידה " + (k + 1) + " לוי");
  s = Core.plan.setDetail(s, "grade", Core.GRADES[k % Core.GRADES.length]);
  s = Core.plan.setDetail(s, "school", "בית ספר אלון");
  s = Core.plan.setDetail(s, "notes", "אובחנה עם לקות למידה בכיתה ב. מקבלת שעתיים שילוב בשבוע.");
  while (s.staff.length < 8) s = Core.plan.addStaff(s);
  s.staff.forEach((m, i) => { s = Core.plan.setStaffText(s, m.id, "name", "איש צוות " + (i + 1)); });
  for (const L of LIB.DOMAINS.slice(0, 12)) {
    s = Core.plan.addArea(s, L.id);
    const a = s.areas[s.areas.length - 1];
    L.str.slice(0, 3).forEach((_, i) => { s = Core.plan.toggleMark(s, a.id, "s", i); });
    L.dif.slice(0, 3).forEach((_, i) => { s = Core.plan.toggleMark(s, a.id, "d", i); });
    s = Core.plan.setRaw(s, a.id, "קוראת לאט, מתוסכלת מול הכיתה, צריכה עידוד");
    for (const lo of L.obj) if (Core.byId(s.areas, a.id).objs.length < 12) s = Core.plan.addLibObj(s, a.id, lo.id);
    while (Core.byId(s.areas, a.id).objs.length < 12) {
      s = Core.plan.addFreeObj(s, a.id);
      const objs = Core.byId(s.areas, a.id).objs, o = objs[objs.length - 1];
      s = Core.plan.setObjText(s, a.id, o.id, "t", "יעד נוסף שנכתב ביד: שיפור הדרגתי במיומנות לאורך המחצית");
      s = Core.plan.setObjText(s, a.id, o.id, "m", "4 מתוך 5 ניסיונות");
      s.staff.forEach((m) => { s = Core.plan.setMethod(s, a.id, o.id, m.id, "עבודה בקבוצה קטנה, תיווך מילולי ומשוב מיידי על כל שלב"); });
    }
  }
  return s;
}

// The plan data of n full plans, the first current.
function caseload(n) {
  const one = fullPlan(0);
  const text = JSON.stringify(one);
  const students = [];
  for (let k = 0; k < n; k++) {
    const c = JSON.parse(text);
    c.id = "p" + k + "x" + one.id;
    c.name = "תלמידה " + (k + 1) + " לוי";
    c.grade = Core.GRADES[k % Core.GRADES.length];
    students.push(c);
  }
  return { v: 1, students, cur: students.length ? students[0].id : "", set: Core.settings({}) };
}

module.exports = { fullPlan, caseload };
if (require.main === module) {
  const d = caseload(Number(process.argv[2] || 1));
  const s = d.students[0];
  console.log("areas", s.areas.length, "objs", s.areas.reduce((n, a) => n + a.objs.length, 0), "staff", s.staff.length,
    "bytes", Buffer.byteLength(JSON.stringify(d)));
}
