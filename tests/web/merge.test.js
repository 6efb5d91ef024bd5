// Core.merge, the meeting of one window's unsaved changes with what another
// window stored meanwhile, as a table of cases over three small plans; the
// pauses between retries; the Hebrew counts the page shows.
"use strict";
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("fs");
const path = require("path");
const vm = require("vm");
const { Core, bundleText } = require("./load.js");

const M = Core.merge;
const plan = (id, name, grade = "") => Core.student({ id, name, grade });
const A = plan("a", "נועה", "ד׳"), B = plan("b", "יואב"), C = plan("c", "שירה");
const edit = (p, name) => Object.assign({}, p, { name });
const doc = (students, cur, set) => ({ v: 1, students, cur: cur || (students[0] ? students[0].id : ""), set: Core.settings(set) });
// id → stored text, as the window knew it or as the server holds it now.
const base = (...ps) => Object.fromEntries(ps.map((p) => [p.id, JSON.stringify(p)]));
const texts = (d) => base(...d.students);
const ch = (plans = [], deleted = [], set = false, bank = false) => ({
  plans: Object.fromEntries(plans.map((i) => [i, true])), deleted: Object.fromEntries(deleted.map((i) => [i, true])), set, bank });
const counter = () => { let i = 0; return () => "x" + ++i; };
const names = (d) => d.students.map((s) => s.id + ":" + s.name);

test("a merge keeps every change of both windows, a plan changed in both twice", () => {
  const cases = [
    // [what, local, stored, base, changes, want ids:names, want changes after, want copies]
    ["a plan changed only elsewhere is taken as stored",
      doc([A, B]), doc([edit(A, "נועה כהן"), B]), base(A, B), ch(),
      ["a:נועה כהן", "b:יואב"], ch(), []],
    ["a plan changed only here stays ours and still to be saved",
      doc([edit(A, "נועה ל"), B]), doc([A, B]), base(A, B), ch(["a"]),
      ["a:נועה ל", "b:יואב"], ch(["a"]), []],
    ["different plans changed in each: both kept",
      doc([edit(A, "נועה ל"), B]), doc([A, edit(B, "יואב כ")]), base(A, B), ch(["a"]),
      ["a:נועה ל", "b:יואב כ"], ch(["a"]), []],
    ["the same plan changed in both: ours under its id, theirs marked under a new one",
      doc([edit(A, "נועה ל"), B]), doc([edit(A, "נועה כהן"), B]), base(A, B), ch(["a"]),
      ["a:נועה ל", "x1:נועה כהן - מחלון אחר", "b:יואב"], ch(["a", "x1"]), ["x1"]],
    ["the same change made in both is no conflict",
      doc([edit(A, "נועה ל")]), doc([edit(A, "נועה ל")]), base(A), ch(["a"]),
      ["a:נועה ל"], ch(["a"]), []],
    ["plans made in each: the other window's come first",
      doc([C, A]), doc([B, A]), base(A), ch(["c"]),
      ["b:יואב", "c:שירה", "a:נועה"], ch(["c"]), []],
    ["a plan deleted elsewhere goes",
      doc([A, B]), doc([B]), base(A, B), ch(),
      ["b:יואב"], ch(), []],
    ["a plan deleted elsewhere but changed here stays, to be stored again",
      doc([edit(A, "נועה ל"), B]), doc([B]), base(A, B), ch(["a"]),
      ["a:נועה ל", "b:יואב"], ch(["a"]), []],
    ["a delete here still to be sent stays a delete",
      doc([B]), doc([A, B]), base(A, B), ch([], ["a"]),
      ["b:יואב"], ch([], ["a"]), []],
    ["a delete here of a plan changed elsewhere is dropped: their change stays",
      doc([B]), doc([edit(A, "נועה כהן"), B]), base(A, B), ch([], ["a"]),
      ["a:נועה כהן", "b:יואב"], ch(), []],
    ["a delete here of a plan deleted elsewhere too is done",
      doc([B]), doc([B]), base(A, B), ch([], ["a"]),
      ["b:יואב"], ch(), []],
  ];
  for (const [what, local, stored, b, c, want, wantCh, copies] of cases) {
    const r = M.merge(local, stored, texts(stored), b, c, counter());
    assert.deepEqual([...names(r.doc)], want, what);
    assert.deepEqual(JSON.parse(JSON.stringify(r.changes)), wantCh, what);
    assert.deepEqual([...r.copies], copies, what);
  }
});

test("a merge keeps this window's current plan and its own settings when it changed them", () => {
  const mine = doc([A, B], "b", { school: "אלון" }), theirs = doc([A, B], "a", { school: "ברוש" });
  assert.equal(M.merge(mine, theirs, texts(theirs), base(A, B), ch()).doc.cur, "b");
  assert.equal(M.merge(mine, theirs, texts(theirs), base(A, B), ch()).doc.set.school, "ברוש");
  assert.equal(M.merge(mine, theirs, texts(theirs), base(A, B), ch([], [], true)).doc.set.school, "אלון");
  // Her bank: taken as stored unless changed here; changed in both, entry by
  // entry (one kept here, one kept elsewhere, one deleted here).
  const bk = (...ids) => ({ items: ids.map((id) => ({ id, k: "str", d: "", r: "", t: "ט" + id, m: "", ts: 0 })) });
  const withBank = (d, b) => Object.assign({}, d, { bank: b });
  const here = withBank(doc([A, B]), bk("e1", "e3")), there = withBank(doc([A, B]), bk("e1", "e2", "e4"));
  assert.deepEqual([...M.merge(here, there, texts(there), base(A, B), ch()).doc.bank.items.map((e) => e.id)], ["e1", "e2", "e4"]);
  const both = M.merge(here, there, texts(there), base(A, B), Object.assign(ch([], [], false, true), { bankBase: { e1: true, e4: true } }));
  assert.deepEqual([...both.doc.bank.items.map((e) => e.id)].sort(), ["e1", "e2", "e3"]);
  assert.equal(both.changes.bank, true);
  // The current plan deleted elsewhere: the first that is left.
  assert.equal(M.merge(mine, doc([A], "a"), texts(doc([A])), base(A, B), ch()).doc.cur, "a");
  // A marked copy keeps the name within 60 characters.
  const long = plan("a", "ש".repeat(60));
  const theirs2 = doc([edit(long, "ת".repeat(60))]);
  const r = M.merge(doc([edit(long, "ש".repeat(59))]), theirs2, texts(theirs2), base(long), ch(["a"]), counter());
  assert.equal(Array.from(r.doc.students[1].name).length, 60);
  assert.ok(r.doc.students[1].name.endsWith(M.OTHER_TAIL));
});

test("plans are compared by their stored texts: one the server holds without its staff is no change each time it loads", () => {
  const raw = { id: "r", name: "רז" }, held = { r: JSON.stringify(raw) };
  const mine = Core.student(raw), again = Core.student(raw);   // default staff, fresh ids each time
  assert.notEqual(JSON.stringify(mine), JSON.stringify(again));
  const kept = M.merge(doc([mine]), doc([again]), held, held, ch(), counter());
  assert.equal(kept.doc.students[0], mine);
  assert.equal(kept.taken.length, 0);
  const typed = edit(mine, "רז כהן");
  const r = M.merge(doc([typed]), doc([again]), held, held, ch(["r"]), counter());
  assert.deepEqual([...names(r.doc)], ["r:רז כהן"]);
  assert.equal(r.copies.length, 0);
});

test("retries wait longer each time, up to half a minute", () => {
  const waits = [1, 2, 3, 4, 5, 6, 7, 50].map(M.pause);
  assert.deepEqual(waits, [1000, 2000, 4000, 8000, 15000, 30000, 30000, 30000]);
});

test("counts read as Hebrew: one with its own word, more with the plural", () => {
  const ctx = vm.createContext({});
  vm.runInContext(bundleText("core.js") + "\n" + fs.readFileSync(path.join(__dirname, "..", "..", "web", "editor-markup.js"), "utf8") +
    "\n;this.Markup = Markup;", ctx);
  const rows = [
    [1, "plans", "תוכנית אחת"], [2, "plans", "2 תוכניות"], [0, "plans", "0 תוכניות"],
    [1, "areas", "תחום אחד"], [12, "areas", "12 תחומים"],
    [1, "objs", "יעד אחד"], [3, "objs", "3 יעדים"],
    [1, "staff", "איש צוות אחד"], [8, "staff", "8 אנשי צוות"],
  ];
  for (const [n, kind, want] of rows) assert.equal(ctx.Markup.count(n, kind), want);
});
