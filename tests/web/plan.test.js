// Core.plan, the rules that change a plan or the list of plans, as tables of
// cases over one small plan. Every input is frozen all the way down, so a rule
// that changed its arguments instead of returning new records would throw.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const path = require("path");

const SRC = process.env.PRAVIK_SOURCE_DIR || path.join(__dirname, "..", "..");
const Core = require(path.join(SRC, "web", "plan.js"));
const P = Core.plan;
const L = Core.LIB;

function freeze(v) {
  if (v && typeof v === "object" && !Object.isFrozen(v)) {
    Object.freeze(v);
    Object.values(v).forEach(freeze);
  }
  return v;
}
// Predictable ids: "n1", "n2", ...
function counter(prefix = "n") { let i = 0; return () => prefix + ++i; }
const dom = (id) => L.DOMAINS.find((d) => d.id === id);
const libObj = (d, id) => dom(d).obj.find((o) => o.id === id);
const area = (p, id) => p.areas.find((a) => a.id === id);
const obj = (p, aid, oid) => area(p, aid).objs.find((o) => o.id === oid);
const role = (k) => L.ROLES.find((r) => r.k === k);

const GIRL = { g: "f", name: "נועה לוי", grade: "ד׳" };
const BOY = Object.assign({}, GIRL, { g: "m" });
const O1 = libObj("read", "o1"), A3 = libObj("attn", "a3"), L4 = libObj("study", "l4");

// One plan: three members (one labelled by the user), a reading area with a
// library objective (methods of its members and of a member no longer there)
// and a free one, an attention area whose library objective speaks of the
// pupil's gender (once untouched, once rewritten), and a study area whose
// library objective has a gendered measure.
const PLAN = freeze(Core.student(Object.assign({}, GIRL, {
  id: "p1", to: "2027-06-20",
  staff: [{ id: "t1", role: "tm" }, { id: "m1", role: "mc", label: "מחנכת הכיתה", name: "רונית" }, { id: "h1", role: "hr" }],
  areas: [
    { id: "a1", d: "read", str: [2], dif: [3, 0], raw: "קוראת לאט", objs: [
      { id: "x1", lib: "o1", t: O1.t, m: O1.m, when: "סוף השנה", meth: { t1: "שיטה", m1: "שיחה", gone: "ישן" } },
      { id: "x2", lib: "", t: "יעד חופשי", m: "", when: "", meth: { t1: "", m1: "כבר כתוב" } },
    ] },
    { id: "a2", d: "attn", objs: [
      { id: "y1", lib: "a3", t: Core.g(A3.t, GIRL), m: A3.m, meth: { t1: "ב" } },
      { id: "y2", lib: "a3", t: "נוסח שלי", m: "שלי", meth: {} },
    ] },
    { id: "a3", d: "study", objs: [{ id: "z1", lib: "l4", t: L4.t, m: Core.g(L4.m, GIRL), meth: {} }] },
  ],
})));
const DOC = freeze(Core.normalize({
  students: [PLAN, { id: "p2", name: "רון" }, { id: "p3", name: "דנה" }], cur: "p1",
  set: { school: "אלון", writer: "מירב", year: "תשפ״ז" },
}));
const many = (n) => freeze(Core.normalize({ students: Array.from({ length: n }, (_, i) => ({ id: "s" + i, staff: [] })) }));
const FULL = many(500);

test("limits, and how many more records fit", () => {
  assert.deepEqual(P.LIMITS, { plans: 500, areas: 12, objs: 12, staff: 8 });
  const rows = [[[], "staff", 8], [PLAN.staff, "staff", 5], [FULL.students, "plans", 0], [DOC.students, "plans", 497],
    [new Array(13).fill(0), "areas", 0]];
  for (const [list, kind, want] of rows) assert.equal(P.room(list, kind), want, kind + " " + list.length);
});

test("the list of plans: new plan, choosing, deleting", () => {
  const today = Core.ymd();
  const rows = [
    ["a new plan comes first and current, with the settings' school, writer and year",
      () => P.newPlan(DOC), (d) => {
        const s = d.students[0];
        assert.equal(d.cur, s.id);
        assert.deepEqual([s.name, s.g, s.school, s.writer, s.year, s.from, s.date, s.to, s.areas],
          ["", "f", "אלון", "מירב", "תשפ״ז", today, today, "", []]);
        assert.deepEqual(s.staff.map((m) => [m.role, m.label, m.name]), ["tm", "mc", "hr"].map((k) => [k, role(k).n, ""]));
        assert.ok(d.students.slice(1).every((x, i) => x === DOC.students[i]), "the other plans are the same records");
      }],
    ["no new plan beyond 500", () => P.newPlan(FULL), null],
    ["choosing a plan makes it current", () => P.choose(DOC, "p3").cur, "p3"],
    ["choosing an unknown id changes nothing", () => P.choose(DOC, "nope"), DOC],
    ["deleting the current plan makes the first remaining one current",
      () => P.deletePlan(DOC, "p1"), (d) => assert.deepEqual([d.students.map((s) => s.id), d.cur], [["p2", "p3"], "p2"])],
    ["deleting another plan: still the first plan current",
      () => P.deletePlan(Object.assign({}, DOC, { cur: "p3" }), "p2"), (d) => assert.deepEqual([d.students.map((s) => s.id), d.cur], [["p1", "p3"], "p1"])],
    ["deleting the only plan leaves none and no current plan",
      () => P.deletePlan(freeze(Core.normalize({ students: [{ id: "q" }] })), "q"), (d) => assert.deepEqual([d.students, d.cur], [[], ""])],
    ["deleting an unknown id removes nothing and makes the first plan current",
      () => P.deletePlan(Object.assign({}, DOC, { cur: "p3" }), "nope"), (d) => assert.deepEqual([d.students.length, d.cur], [3, "p1"])],
  ];
  for (const [title, run, want] of rows) {
    const got = run();
    if (typeof want === "function") want(got); else assert.equal(got, want, title);
  }
});

test("duplicating a plan: new ids everywhere, methods moved to the new member ids, the name with its tail cut to fit", () => {
  const d = P.duplicate(DOC, "p1", counter());
  const [c, src] = d.students;
  assert.equal(src, DOC.students[0], "the source stays, second");
  assert.equal(d.cur, c.id);
  // Ids in order: the plan, its staff, then each area followed by its objectives.
  assert.deepEqual([c.id, c.staff.map((m) => m.id), c.areas.map((a) => [a.id, a.objs.map((o) => o.id)])],
    ["n1", ["n2", "n3", "n4"], [["n5", ["n6", "n7"]], ["n8", ["n9", "n10"]], ["n11", ["n12"]]]]);
  assert.deepEqual(c.areas[0].objs[0].meth, { n2: "שיטה", n3: "שיחה", gone: "ישן" }, "a key naming no member keeps its key");
  assert.deepEqual(c.areas[0].objs[1].meth, { n2: "", n3: "כבר כתוב" });
  // Apart from ids, methods' keys and the name, the copy is the source.
  const strip = (s) => JSON.parse(JSON.stringify(s, (k, v) => (k === "id" || k === "meth" || k === "name" ? undefined : v)));
  assert.deepEqual(strip(c), strip(PLAN));

  const named = (name) => P.duplicate(freeze(Core.normalize({ students: [{ id: "q", name }] })), "q").students[0].name;
  const rows = [["נועה", "נועה - עותק"], ["", " - עותק"], ["א".repeat(60), "א".repeat(53) + " - עותק"], ["ב".repeat(54), "ב".repeat(53) + " - עותק"]];
  for (const [name, want] of rows) assert.equal(named(name), want, name.length + " characters");
  assert.equal(named("א".repeat(60)).length, 60);

  assert.equal(P.duplicate(FULL, "s0"), null, "no copy beyond 500 plans");
  assert.equal(P.duplicate(DOC, "nope"), DOC);
  assert.notEqual(P.duplicate(DOC, "p1").students[0].id, "p1", "without an id maker the ids come from Core.uid");
});

test("adding the plans of a backup file: fresh ids for taken and repeated ids, only as many as fit", () => {
  const file = (...ids) => freeze(ids.map((id) => Core.student({ id, name: "מ-" + id,
    areas: [{ id: "in-" + id, d: "math", objs: [{ id: "o-" + id }] }] })));
  const rows = [
    // [title, plans there, ids in the file, id maker's ids, ids appended, counts]
    ["ids that are free stay", DOC, ["f1", "f2"], [], ["f1", "f2"], [2, 2]],
    ["an id already there gets a fresh one", DOC, ["p2", "f1"], ["n1"], ["n1", "f1"], [2, 2]],
    ["an id repeated inside the file gets a fresh one the second time", DOC, ["f1", "f1", "f1"], ["n1", "n2"], ["f1", "n1", "n2"], [3, 3]],
    ["a fresh id that is taken too is drawn again", DOC, ["p2"], ["p3", "p1", "n1"], ["n1"], [1, 1]],
    ["only the plans that fit are added", many(498), ["f1", "s3", "f3"], ["n1"], ["f1", "n1"], [2, 3]],
    ["with 500 plans nothing is added", FULL, ["f1"], [], [], [0, 1]],
  ];
  for (const [title, doc, ids, fresh, want, [added, offered]] of rows) {
    const queue = fresh.slice();
    const r = P.addPlans(doc, file(...ids), () => queue.shift());
    const tail = r.doc.students.slice(doc.students.length);
    assert.deepEqual(tail.map((s) => s.id), want, title);
    assert.deepEqual([r.added, r.offered], [added, offered], title);
    assert.ok(r.doc.students.slice(0, doc.students.length).every((s, i) => s === doc.students[i]), title + ": the plans there stay");
    assert.equal(r.doc.cur, want.length ? want[0] : doc.cur, title + ": the first added plan is current");
    assert.deepEqual(tail.map((s) => [s.name, s.areas[0].id, s.areas[0].objs[0].id]),
      ids.slice(0, want.length).map((id) => ["מ-" + id, "in-" + id, "o-" + id]), title + ": the ids inside are kept");
    if (!want.length) assert.equal(r.doc, doc);
  }
});

test("the gender switch rewrites untouched library texts and measures only", () => {
  const boy = P.setGender(PLAN, "m");
  assert.equal(boy.g, "m");
  const rows = [
    // [area, objective, text, measure]
    ["a2", "y1", Core.g(A3.t, BOY), A3.m],                      // an untouched gendered library text follows
    ["a2", "y2", "נוסח שלי", "שלי"],                             // the user's own wording stays
    ["a3", "z1", L4.t, Core.g(L4.m, BOY)],                      // an untouched gendered measure follows
    ["a1", "x1", O1.t, O1.m],                                   // texts without gender stay as they are
    ["a1", "x2", "יעד חופשי", ""],                                // a free objective is no library text
  ];
  for (const [a, o, t, m] of rows) assert.deepEqual([obj(boy, a, o).t, obj(boy, a, o).m], [t, m], o);
  assert.notEqual(Core.g(A3.t, BOY), Core.g(A3.t, GIRL), "the fixture's text does depend on the gender");
  const meth = (p) => p.areas.map((a) => a.objs.map((o) => o.meth));
  assert.deepEqual(meth(boy), meth(PLAN), "methods stay");
  assert.deepEqual(P.setGender(boy, "f"), PLAN, "and back again");
  for (const bad of ["M", "", null]) assert.equal(P.setGender(PLAN, bad), PLAN, String(bad));
});

test("staff: adding, typing, changing the role, removing", () => {
  const kl = role("kl");
  const added = P.addStaff(PLAN, counter("s"));
  assert.deepEqual(added.staff[3], { id: "s1", role: "kl", label: kl.n, name: "" }, "the first role nobody has");
  for (const a of added.areas) for (const o of a.objs) {
    assert.ok(o.meth.s1, "the new member has a library method in " + o.id);
    const was = obj(PLAN, a.id, o.id).meth;
    for (const k of Object.keys(was)) if (was[k]) assert.equal(o.meth[k], was[k], "written methods stay");
  }
  assert.equal(obj(added, "a1", "x2").meth.t1, "", "another member's empty method is a choice of no method and stays");
  const seven = freeze(Core.student({ staff: ["tm", "mc", "hr", "kl", "mr", "yz", "sy"].map((k) => ({ role: k })) }));
  assert.equal(P.addStaff(seven).staff[7].role, "mk");
  assert.equal(P.addStaff(P.addStaff(seven)), null, "no ninth member");

  // A member's method in an objective after a role change is the library's for the new role.
  const libMeth = (p, aid, oid, k) => {
    const a = area(p, aid), o = obj(p, aid, oid);
    return Core.methFor({ role: k }, libObj(a.d, o.lib), a.objs.indexOf(o), dom(a.d), p);
  };
  const rows = [
    // [member, new role, label after]
    ["t1", "mc", role("mc").n],          // still the old role's name: follows the role
    ["m1", "hr", "מחנכת הכיתה"],         // a label the user wrote stays
  ];
  for (const [id, k, label] of rows) {
    const p = P.changeRole(PLAN, id, k), m = p.staff.find((x) => x.id === id);
    assert.deepEqual([m.role, m.label], [k, label], id);
    for (const a of p.areas) for (const o of a.objs) assert.equal(o.meth[id], libMeth(p, a.id, o.id, k), id + " in " + o.id);
    assert.equal(obj(p, "a1", "x1").meth.gone, "ישן", "other keys stay");
    assert.equal(obj(p, "a1", "x2").meth[id === "t1" ? "m1" : "t1"], obj(PLAN, "a1", "x2").meth[id === "t1" ? "m1" : "t1"],
      "the other members' methods stay, an empty one too");
  }
  const unlabelled = freeze(Core.student({ staff: [{ id: "e", role: "tm" }] }));
  const emptied = P.setStaffText(unlabelled, "e", "label", "");
  assert.equal(P.changeRole(emptied, "e", "yz").staff[0].label, role("yz").n, "an emptied label follows the role");
  // The masculine form of a role: its label; the other form of the same role
  // changes only a label that is still the role's name, and keeps the methods.
  const masc = P.changeRole(PLAN, "t1", "mc", true), t1 = (p) => p.staff.find((x) => x.id === "t1");
  assert.deepEqual([t1(masc).role, t1(masc).label], ["mc", role("mc").m]);
  const fem = P.changeRole(masc, "t1", "mc", false);
  assert.equal(t1(fem).label, role("mc").n);
  assert.deepEqual(fem.areas, masc.areas, "same role: methods stay");
  assert.equal(P.changeRole(fem, "t1", "mc", false), fem, "nothing to change");
  const own = P.setStaffText(masc, "t1", "label", "מחנך השכבה");
  assert.equal(P.changeRole(own, "t1", "mc", false), own, "a label the user wrote stays");
  assert.equal(P.changeRole(PLAN, "t1", "zz"), PLAN, "an unknown role");
  assert.equal(P.changeRole(PLAN, "nobody", "mc"), PLAN, "an unknown member");

  const typed = P.setStaffText(P.setStaffText(PLAN, "h1", "label", "אמא"), "h1", "name", "שרה");
  assert.deepEqual(typed.staff[2], { id: "h1", role: "hr", label: "אמא", name: "שרה" });
  assert.equal(P.setStaffText(PLAN, "h1", "role", "tm"), PLAN, "only the label and the name are typed");

  const gone = P.removeStaff(PLAN, "m1");
  assert.deepEqual(gone.staff.map((m) => m.id), ["t1", "h1"]);
  assert.deepEqual(obj(gone, "a1", "x1").meth, { t1: "שיטה", gone: "ישן" }, "its methods go everywhere");
  assert.deepEqual(obj(gone, "a1", "x2").meth, { t1: "" });
  assert.equal(P.removeStaff(PLAN, "nobody"), PLAN);
});

test("details, marks, baseline and goal: automatic and edited states", () => {
  const rows = [
    // [title, change, what to look at, expected]
    ["typing the name", (p) => P.setDetail(p, "name", "דנה"), (p) => p.name, "דנה"],
    ["typing the background", (p) => P.setDetail(p, "notes", "רקע"), (p) => p.notes, "רקע"],
    ["only detail fields are typed", (p) => P.setDetail(p, "id", "x") === p, (x) => x, true],
    ["marking a strength appends it", (p) => P.toggleMark(p, "a1", "s", 0), (p) => area(p, "a1").str, [2, 0]],
    ["marking again removes it", (p) => P.toggleMark(p, "a1", "s", 2), (p) => area(p, "a1").str, []],
    ["difficulties keep the order of marking", (p) => P.toggleMark(P.toggleMark(p, "a1", "d", 3), "a1", "d", 5),
      (p) => area(p, "a1").dif, [0, 5]],
    ["a doubled mark loses one entry per click", (p) => P.toggleMark(freeze(Core.student({ areas: [{ id: "r", str: [1, 1] }] })), "r", "s", 1),
      (p) => p.areas[0].str, [1]],
    ["raw notes", (p) => P.setRaw(p, "a1", "עוד הערה"), (p) => [area(p, "a1").raw, area(p, "a1").baseAuto], ["עוד הערה", true]],
    ["typing the baseline makes it edited", (p) => P.editBase(p, "a1", "שלי"), (p) => [area(p, "a1").base, area(p, "a1").baseAuto], ["שלי", false]],
    ["formulating again empties it and makes it automatic", (p) => P.regenBase(P.editBase(p, "a1", "שלי"), "a1"),
      (p) => [area(p, "a1").base, area(p, "a1").baseAuto], ["", true]],
    ["typing the goal makes it edited", (p) => P.editGoal(p, "a1", "מטרה"), (p) => [area(p, "a1").goal, area(p, "a1").goalAuto], ["מטרה", false]],
    ["choosing a goal replaces an edited one and makes it automatic", (p) => P.chooseGoal(P.editGoal(p, "a1", "מטרה"), "a1", 2),
      (p) => [area(p, "a1").goalI, area(p, "a1").goal, area(p, "a1").goalAuto], [2, "", true]],
    ...[3, -1, NaN].map((i) => ["a goal the domain does not have: " + i, (p) => P.chooseGoal(p, "a1", i) === p, (x) => x, true]),
    ["an unknown area", (p) => P.editBase(p, "nope", "x") === p, (x) => x, true],
  ];
  for (const [title, run, look, want] of rows) assert.deepEqual(look(run(PLAN)), want, title);
  const p = P.toggleMark(PLAN, "a1", "s", 0);
  assert.ok(p.areas[1] === PLAN.areas[1] && p.staff === PLAN.staff, "what did not change is shared");
});

test("areas and objectives: adding, building, moving, removing and restoring in place", () => {
  const ids = (p, aid) => area(p, aid).objs.map((o) => o.id);
  // The plan with twelve objectives in its first area.
  const twelve = (p) => freeze(Object.assign({}, p, { areas: [Object.assign({}, p.areas[0],
    { objs: Array.from({ length: 12 }, (_, i) => Core.obj({ id: "k" + i })) })].concat(p.areas.slice(1)) }));
  const rows = [
    ["a new area of a domain, automatic and empty", (p) => P.addArea(p, "math").areas[3],
      (a) => [a.d, a.str, a.dif, a.raw, a.baseAuto, a.goalAuto, a.goalI, a.objs], ["math", [], [], "", true, true, 0, []]],
    ["no thirteenth area", (p) => P.addArea(freeze(Core.student({ areas: new Array(12).fill({ d: "read" }) })), "math"), (x) => x, null],
    ["moving an area up", (p) => P.moveArea(p, "a3").areas.map((a) => a.id), (x) => x, ["a1", "a3", "a2"]],
    ["the first area does not move", (p) => P.moveArea(p, "a1") === p, (x) => x, true],
    ["removing an area", (p) => P.removeArea(p, "a2").areas.map((a) => a.id), (x) => x, ["a1", "a3"]],
    ["building replaces the objectives by those of the marked difficulties",
      (p) => area(P.buildObjs(p, "a1"), "a1").objs.map((o) => o.lib), (x) => x, Core.autoObjs(PLAN.areas[0], PLAN).map((o) => o.lib)],
    ["a free objective: empty, evaluated at the plan's end, an empty method per member",
      (p) => area(P.addFreeObj(p, "a1"), "a1").objs[2], (o) => [o.lib, o.t, o.m, o.when, o.meth], ["", "", "", "20.06.2027", { t1: "", m1: "", h1: "" }]],
    ["an objective from the library, for this pupil", (p) => area(P.addLibObj(p, "a2", "a1"), "a2").objs[2],
      (o) => [o.lib, o.t, Object.keys(o.meth)], ["a1", Core.g(libObj("attn", "a1").t, PLAN), ["t1", "m1", "h1"]]],
    ["no thirteenth objective, free", (p) => P.addFreeObj(twelve(p), "a1"), (x) => x, null],
    ["no thirteenth objective, from the library", (p) => P.addLibObj(twelve(p), "a1", "o2"), (x) => x, null],
    ["typing an objective's text, measure and time", (p) => ["t", "m", "when"].reduce((q, f) => P.setObjText(q, "a1", "x2", f, f + "!"), p),
      (p) => { const o = obj(p, "a1", "x2"); return [o.t, o.m, o.when, o.lib]; }, ["t!", "m!", "when!", ""]],
    ["only those three are typed", (p) => P.setObjText(p, "a1", "x2", "lib", "o3") === p, (x) => x, true],
    ["typing a member's method", (p) => obj(P.setMethod(p, "a1", "x2", "h1", "בבית"), "a1", "x2").meth,
      (x) => x, { t1: "", m1: "כבר כתוב", h1: "בבית" }],
    ["no method for a member is the empty text", (p) => obj(P.setMethod(p, "a1", "x1", "m1", ""), "a1", "x1").meth.m1, (x) => x, ""],
    ["and the library's method comes back", (p) => obj(P.libMethod(P.setMethod(p, "a1", "x1", "m1", ""), "a1", "x1", "m1"), "a1", "x1").meth.m1,
      (x) => x, Core.methFor(PLAN.staff[1], O1, 0, dom("read"), PLAN)],
    ["moving an objective up", (p) => ids(P.moveObj(p, "a1", "x2"), "a1"), (x) => x, ["x2", "x1"]],
    ["the first objective does not move", (p) => P.moveObj(p, "a1", "x1") === p, (x) => x, true],
    ["moving an objective down", (p) => ids(P.moveObjDown(p, "a1", "x1"), "a1"), (x) => x, ["x2", "x1"]],
    ["the last objective does not move down", (p) => P.moveObjDown(p, "a1", "x2") === p, (x) => x, true],
    ["moving an area down", (p) => P.moveAreaDown(p, "a1").areas.map((a) => a.id), (x) => x, ["a2", "a1", "a3"]],
    ["the last area does not move down", (p) => P.moveAreaDown(p, "a3") === p, (x) => x, true],
    // a1 marks difficulties 3 (→ o3) and 0 (→ o1, which x1 already comes from).
    ["the difficulties no objective covers yet", (p) => P.missingObjs(area(p, "a1")), (x) => x, ["o3"]],
    ["building step by step appends only their objectives and keeps the rest",
      (p) => area(P.addMissingObjs(p, "a1"), "a1").objs, (objs) => [objs.length, objs[0], objs[1], objs[2].lib, objs[2].t, Object.keys(objs[2].meth)],
      [3, PLAN.areas[0].objs[0], PLAN.areas[0].objs[1], "o3", Core.g(libObj("read", "o3").t, PLAN), ["t1", "m1", "h1"]]],
    ["two marked difficulties that lead to one objective add it once",
      (p) => area(P.addMissingObjs(P.toggleMark(p, "a1", "d", 4), "a1"), "a1").objs.map((o) => o.lib), (x) => x, ["o1", "", "o3"]],
    ["nothing to add when every marked difficulty is covered", (p) => P.addMissingObjs(P.addMissingObjs(p, "a1"), "a1"),
      (q) => area(q, "a1").objs.length, 3],
    ["nothing to add without marks", (p) => P.addMissingObjs(p, "a2") === p, (x) => x, true],
    ["a full area refuses what is missing", (p) => P.addMissingObjs(twelve(p), "a1"), (x) => x, null],
    ["removing an objective", (p) => ids(P.removeObj(p, "a1", "x1"), "a1"), (x) => x, ["x2"]],
  ];
  for (const [title, run, look, want] of rows) assert.deepEqual(look(run(PLAN)), want, title);

  // Restoring a removed objective puts it back at its place.
  const x1 = obj(PLAN, "a1", "x1");
  const removed = P.removeObj(PLAN, "a1", "x1");
  const restores = [
    ["at its old place", removed, 0, (p) => assert.deepEqual(p, PLAN)],
    ["last when the list got shorter", P.removeObj(removed, "a1", "x2"), 1, (p) => assert.deepEqual(ids(p, "a1"), ["x1"])],
    ["nothing when it is back already", PLAN, 0, (p) => assert.equal(p, PLAN)],
    ["nothing when its area is gone", P.removeArea(removed, "a1"), 0, (p, from) => assert.equal(p, from)],
    ["refused in a full area", twelve(removed), 0, (p) => assert.equal(p, null)],
  ];
  for (const [title, from, at, check] of restores) {
    const got = P.restoreObj(from, "a1", x1, at);
    try { check(got, from); } catch (e) { e.message = title + ": " + e.message; throw e; }
  }
});

// ---- the plan's year -------------------------------------------------------

const E = (id, date, value, note = "") => ({ id, date, value, num: Core.numIn(value), note });
// The plan at the year's end: a reading area whose first objective is reached,
// the second partly (both with entries), the third stopped; an attention area
// with no entries; meetings held; the grade and year to step on.
const YEAR = freeze(Core.student(Object.assign({}, PLAN, {
  year: "תשפ״ז", from: "2026-09-01", to: "2027-06-20", notes: "רקע קודם.",
  idn: "123456782", birth: "2017-03-04", cmK: "place", cmDate: "2026-05-01", hours: "4",
  meetDate: "2026-09-20", meetWho: "ההורים", nextDate: "2027-01-15", cNotes: "הערות", cRecs: "המלצות",
  areas: [
    Object.assign({}, PLAN.areas[0], { summary: "סיכום", objs: [
      Object.assign({}, PLAN.areas[0].objs[0], { status: "done", eval: "יפה", when: "20.06.2027",
        log: [E("e1", "2026-10-01", "30 מילים בדקה"), E("e2", "2027-05-01", "52 מילים בדקה", "שוטף")] }),
      Object.assign({}, PLAN.areas[0].objs[1], { status: "partial", eval: "בדרך", when: "20.06.2027",
        log: [E("e3", "2026-11-01", "2 מתוך 5"), E("e4", "2027-06-01", "3 מתוך 5")] }),
      { id: "x3", t: "יעד שהופסק.", status: "stopped", when: "31.01.2027" },
    ] }),
    Object.assign({}, PLAN.areas[1], { objs: [Object.assign({}, PLAN.areas[1].objs[0], { status: "progress" })] }),
  ],
  reviews: [{ id: "r1", kind: "mid", date: "2027-01-20", summary: "נפגשנו" }, { id: "r2", kind: "end", date: "2027-06-15" }],
})));

test("recording the year: statuses, entries with undo, evaluations, summaries and meetings", () => {
  const log = (p, aid = "a1", oid = "x2") => obj(p, aid, oid).log.map((e) => [e.id, e.date, e.value, e.num]);
  const full = freeze(P.setStatus(YEAR, "a1", "x2", "progress"));
  const thirty = freeze(Core.student(Object.assign({}, YEAR, { areas: [Object.assign({}, YEAR.areas[0], {
    objs: [Object.assign({}, YEAR.areas[0].objs[1], { log: Array.from({ length: 30 }, (_, i) => E("f" + i, "2027-01-01", String(i))) })] })] })));
  const rows = [
    ["a status is set", obj(full, "a1", "x2").status, "progress"],
    ["and cleared", obj(P.setStatus(full, "a1", "x2", ""), "a1", "x2").status, ""],
    ["an unknown status changes nothing", P.setStatus(YEAR, "a1", "x2", "won") === YEAR, true],
    ["the same status gives the same plan", P.setStatus(YEAR, "a1", "x2", "partial") === YEAR, true],
    ["an entry goes in by its date, its number from its value",
      log(P.addEntry(YEAR, "a1", "x2", { date: "2027-01-10", value: "4 מתוך 5 בעיות" }, counter("k"))),
      [["e3", "2026-11-01", "2 מתוך 5", 2], ["k1", "2027-01-10", "4 מתוך 5 בעיות", 4], ["e4", "2027-06-01", "3 מתוך 5", 3]]],
    ["after the entries of its day", log(P.addEntry(YEAR, "a1", "x2", { date: "2027-06-01", value: "בלי מספר" }, counter("k"))).slice(-2),
      [["e4", "2027-06-01", "3 מתוך 5", 3], ["k1", "2027-06-01", "בלי מספר", null]]],
    ["a number the caller gives stays", obj(P.addEntry(YEAR, "a1", "x2", { date: "2027-01-10", value: "4 מתוך 5", num: 80 }), "a1", "x2").log[1].num, 80],
    ["an entry without a real date is not added", P.addEntry(YEAR, "a1", "x2", { date: "2027-02-30", value: "5" }) === YEAR, true],
    ["nor one with nothing written", P.addEntry(YEAR, "a1", "x2", { date: "2027-01-10", value: "  ", note: "" }) === YEAR, true],
    ["no thirty-first entry", P.addEntry(thirty, "a1", "x2", { date: "2027-01-10", value: "5" }), null],
    ["removing an entry", log(P.removeEntry(YEAR, "a1", "x2", "e3")).map((e) => e[0]), ["e4"]],
    ["removing an unknown entry changes nothing", P.removeEntry(YEAR, "a1", "x2", "zz") === YEAR, true],
    ["the removed entry comes back at its place", P.restoreEntry(P.removeEntry(YEAR, "a1", "x2", "e3"), "a1", "x2", obj(YEAR, "a1", "x2").log[0], 0), YEAR],
    ["and not twice", P.restoreEntry(YEAR, "a1", "x2", obj(YEAR, "a1", "x2").log[0], 0) === YEAR, true],
    ["an evaluation", obj(P.setEval(YEAR, "a1", "x2", "מתקדמת"), "a1", "x2").eval, "מתקדמת"],
    ["an area's summary", area(P.setSummary(YEAR, "a2", "סיכום הקשב"), "a2").summary, "סיכום הקשב"],
    ["a meeting, dated today", P.addReview(YEAR, "end", "2027-06-18", counter("r")).reviews[2],
      { id: "r1", kind: "end", date: "2027-06-18", people: "", parents: false, summary: "", decisions: "" }],
    ["no seventh meeting", P.addReview(freeze(Core.student({ reviews: Array(6).fill({}) })), "mid", "2027-01-01"), null],
    ["a meeting's texts, date, kind and parents", ["people", "summary", "decisions"].reduce((q, f) => P.setReview(q, "r2", f, f),
      P.setReview(P.setReview(P.setReview(YEAR, "r2", "parents", true), "r2", "kind", "mid"), "r2", "date", "2027-06-10")).reviews[1],
      { id: "r2", kind: "mid", date: "2027-06-10", people: "people", parents: true, summary: "summary", decisions: "decisions" }],
    ["a meeting's date emptied", P.setReview(YEAR, "r2", "date", "").reviews[1].date, ""],
    ["no other field, no wrong type, no date that is not a day", [P.setReview(YEAR, "r2", "id", "x"), P.setReview(YEAR, "r2", "parents", "yes"),
      P.setReview(YEAR, "r2", "kind", "final"), P.setReview(YEAR, "r2", "summary", 5), P.setReview(YEAR, "r2", "date", "10.06.2027"),
      P.setReview(YEAR, "r2", "date", "2027-02-30")].every((q) => q === YEAR), true],
    ["removing a meeting and putting it back", P.restoreReview(P.removeReview(YEAR, "r1"), YEAR.reviews[0], 0), YEAR],
  ];
  for (const [title, got, want] of rows) assert.deepEqual(got, want, title);
});

test("the next year's plan from the plan at the year's end", () => {
  const n = P.nextYear(YEAR, "2027-06-25", counter());
  assert.equal(JSON.stringify(Core.student(JSON.parse(JSON.stringify(n)))), JSON.stringify(n), "already in normal form");
  assert.deepEqual([n.id, n.prev, n.name, n.g, n.grade, n.year, n.from, n.to, n.date, n.school, n.writer],
    ["n1", "p1", "נועה לוי", "f", "ה׳", "תשפ״ח", "2027-09-01", "2028-06-20", "2027-06-25", YEAR.school, YEAR.writer]);
  assert.deepEqual(n.reviews, []);
  assert.deepEqual([n.idn, n.birth, n.cmK, n.cmDate, n.hours, n.meetWho], ["123456782", "2017-03-04", "place", "2026-05-01", "4", "ההורים"]);
  assert.deepEqual([n.meetDate, n.nextDate, n.cNotes, n.cRecs], ["", "", "", ""]);
  // The same staff under new ids, the methods moved to them.
  assert.deepEqual(n.staff.map((m) => [m.role, m.label, m.name]), YEAR.staff.map((m) => [m.role, m.label, m.name]));
  assert.ok(n.staff.every((m) => !YEAR.staff.some((o) => o.id === m.id)));
  const [r, a] = n.areas;
  assert.deepEqual(n.areas.map((x) => x.d), ["read", "attn"]);
  assert.ok(n.areas.every((x, i) => x.id !== YEAR.areas[i].id && x.summary === ""));
  // The reached objective is left behind; the partial and the stopped ones
  // are carried with nothing of last year's progress on them.
  assert.deepEqual(r.objs.map((o) => [o.t, o.status, o.log, o.eval, o.when]),
    [["יעד חופשי", "", [], "", "20.06.2028"], ["יעד שהופסק.", "", [], "", "31.01.2028"]]);
  assert.deepEqual(r.objs[0].meth, { [n.staff[0].id]: "", [n.staff[1].id]: "כבר כתוב" });
  assert.deepEqual(a.objs.map((o) => [o.t, o.status, o.m]), [[YEAR.areas[1].objs[0].t, "", YEAR.areas[1].objs[0].m]]);
  // The baseline starts from the last entries, as a text to edit; an area
  // without entries keeps its baseline as it was.
  const lastYear = "בסוף שנת תשפ״ז: " + O1.t.replace(/[.\s]+$/, "") + " – 52 מילים בדקה; יעד חופשי – 3 מתוך 5.";
  assert.equal(r.base, lastYear + "\n" + Core.baseOf(YEAR.areas[0], YEAR));
  assert.equal(r.baseAuto, false);
  assert.deepEqual([a.base, a.baseAuto], [YEAR.areas[1].base, YEAR.areas[1].baseAuto]);
  assert.deepEqual([r.str, r.dif, r.raw, r.goalI, r.goalAuto], [YEAR.areas[0].str, YEAR.areas[0].dif, YEAR.areas[0].raw, YEAR.areas[0].goalI, YEAR.areas[0].goalAuto]);
  // The background keeps what it said and lists what was reached.
  assert.equal(n.notes, "רקע קודם.\n\nיעדים שהושגו בשנת תשפ״ז:\n- " + dom("read").n + ": " + O1.t.replace(/[.\s]+$/, ""));
  // A new plan with nothing due yet but its mid-year meeting.
  assert.equal(Core.dueReview(n, "2027-09-10").kind, "mid");
});

test("the next year's plan at the edges: the last grade, an unreadable year, the 29th of February, a full list", () => {
  const rows = [
    [{ grade: "י״ב", year: "תשפ״ז" }, ["י״ב", "תשפ״ח"]],
    [{ grade: "י״א", year: "תשפ״ט" }, ["י״ב", "תש״ץ"]],
    [{ grade: "א׳", year: "2026-2027" }, ["ב׳", ""]],
    [{ grade: "ד׳ 2", year: "" }, ["ד׳ 2", ""]],
  ];
  for (const [details, want] of rows) {
    const n = P.nextYear(freeze(Core.student(details)), "2027-06-25");
    assert.deepEqual([n.grade, n.year], want, JSON.stringify(details));
  }
  const leap = P.nextYear(freeze(Core.student({ from: "2028-02-29", to: "" })), "2028-06-01");
  assert.deepEqual([leap.from, leap.to], ["2029-02-28", ""]);
  // Without a year, and with the background nearly full.
  const quiet = P.nextYear(freeze(Core.student({ notes: "א".repeat(1990), areas: [{ d: "read", objs: [{ t: "יעד", status: "done", log: [E("e", "2027-01-01", "הושג")] }] }] })), "2027-06-25");
  assert.equal(quiet.notes.length, 2000);
  assert.ok(quiet.notes.startsWith("א".repeat(1990) + "\n\nיעדים"));
  assert.ok(quiet.areas[0].base.startsWith("בסוף השנה הקודמת: יעד – הושג."));
  assert.deepEqual(quiet.areas[0].objs, []);

  const d = P.addNextYear(DOC, "p1", "2027-06-25", counter());
  assert.deepEqual([d.students.length, d.cur, d.students[0].prev, d.students[1]], [4, "n1", "p1", DOC.students[0]]);
  assert.equal(P.addNextYear(DOC, "nope", "2027-06-25"), DOC);
  assert.equal(P.addNextYear(FULL, "s1", "2027-06-25"), null);
});

test("plans sorted by their next review, none due last, ties in list order", () => {
  const s = (id, from, reviews = []) => Core.student({ id, from, to: "", reviews });
  const plans = freeze([
    s("late", "2026-09-01"),                                                // mid 2027-01-30
    s("done", "2026-09-01", [{ kind: "end", date: "2026-12-01" }]),         // nothing due
    s("soon", "2026-08-01"),                                                // mid 2027-01-14
    s("tie", "2026-09-01"),                                                 // mid 2027-01-30
    s("held", "2026-09-01", [{ kind: "mid", date: "2026-12-01" }]),         // end 2027-06-30
  ]);
  assert.deepEqual(P.byDue(plans, "2026-12-15").map((p) => p.id), ["soon", "late", "tie", "held", "done"]);
});
