// Core.plan: every rule that changes a plan or the list of plans, as pure
// functions over plain records. None changes its arguments. Each returns the
// changed record (sharing whatever did not change), the very record it was
// given when the action does not apply (an unknown id, the first record moved
// up), or null when one of the limits refuses it. New ids come from Core.uid
// unless the caller passes an id maker (the tests do, to know them).
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB) {
  "use strict";

  // What the model keeps (the normaliser cuts anything beyond these).
  var LIMITS = { plans: 500, areas: 12, objs: 12, staff: 8 };
  var COPY_TAIL = " - עותק";
  var NAME_MAX = 60;
  var DETAILS = ["name", "grade", "school", "year", "from", "to", "date", "writer", "notes",
    "idn", "birth", "cmK", "cmDate", "cmDec", "hours", "meetDate", "meetWho", "nextDate", "cNotes", "cRecs"];
  var OBJ_TEXTS = ["t", "m", "when"];
  var STAFF_TEXTS = ["label", "name"];

  function has(o, k) {
    return Object.prototype.hasOwnProperty.call(o, k);
  }

  // A shallow copy with some keys changed; keys keep their order.
  function copy(o, changes) {
    var out = {}, k;
    for (k in o) if (has(o, k)) out[k] = o[k];
    for (k in changes) if (has(changes, k)) out[k] = changes[k];
    return out;
  }

  function put(o, key, value) {
    var ch = {};
    ch[key] = value;
    return copy(o, ch);
  }

  function indexOfId(list, id) {
    for (var i = 0; i < list.length; i++) if (list[i] && list[i].id === id) return i;
    return -1;
  }

  function replaced(list, i, v) {
    var out = list.slice();
    out[i] = v;
    return out;
  }

  function room(list, kind) {
    return Math.max(0, LIMITS[kind] - list.length);
  }

  // The library role with exactly this key, or null.
  function roleOf(k) {
    for (var i = 0; i < LIB.ROLES.length; i++) if (LIB.ROLES[i].k === k) return LIB.ROLES[i];
    return null;
  }

  // The library objective an objective was made from, within the area's domain.
  function libObjOf(L, id) {
    return L && id ? Core.byId(L.obj, id) : null;
  }

  // ---- the list of plans -------------------------------------------------

  function choose(doc, id) {
    return Core.byId(doc.students, id) ? copy(doc, { cur: id }) : doc;
  }

  // A new plan with the settings' school, writer and year, first and current.
  function newPlan(doc) {
    if (!room(doc.students, "plans")) return null;
    var set = doc.set || {};
    var s = Core.student({ school: set.school, writer: set.writer, year: set.year });
    return copy(doc, { students: [s].concat(doc.students), cur: s.id });
  }

  // A copy of a plan, first and current: new ids for the plan, its staff, areas
  // and objectives, each method moved to its member's new id, and " - עותק"
  // after the name, which is cut so the whole stays within 60 characters.
  function duplicate(doc, id, newId) {
    var src = Core.byId(doc.students, id);
    if (!src) return doc;
    if (!room(doc.students, "plans")) return null;
    var make = newId || Core.uid;
    var c = Core.student(JSON.parse(JSON.stringify(src)));
    c.id = make();
    c.name = (src.name || "").slice(0, NAME_MAX - COPY_TAIL.length) + COPY_TAIL;
    var ids = {};
    c.staff.forEach(function (m) { var n = make(); ids[m.id] = n; m.id = n; });
    c.areas.forEach(function (a) {
      a.id = make();
      a.objs.forEach(function (o) {
        o.id = make();
        var meth = {};
        Object.keys(o.meth).forEach(function (k) { meth[has(ids, k) ? ids[k] : k] = o.meth[k]; });
        o.meth = meth;
      });
    });
    return copy(doc, { students: [c].concat(doc.students), cur: c.id });
  }

  // Removes the plan; the first remaining plan becomes current.
  function deletePlan(doc, id) {
    var i = indexOfId(doc.students, id);
    var list = doc.students.slice();
    if (i >= 0) list.splice(i, 1);
    return copy(doc, { students: list, cur: list.length ? list[0].id : "" });
  }

  // Appends the (normalised) plans of a backup file, as many as fit. A plan
  // whose id is taken, by a plan already there or by one added before it from
  // the same file, gets a fresh one; the first added plan becomes current.
  // Gives the new data and the counts for the message.
  function addPlans(doc, plans, newId) {
    var make = newId || Core.uid;
    var used = {};
    doc.students.forEach(function (s) { used[s.id] = true; });
    var take = plans.slice(0, room(doc.students, "plans")).map(function (s) {
      var id = s.id;
      while (used[id]) id = make();
      used[id] = true;
      return id === s.id ? s : copy(s, { id: id });
    });
    var next = take.length ? copy(doc, { students: doc.students.concat(take), cur: take[0].id }) : doc;
    return { doc: next, added: take.length, offered: plans.length };
  }

  // ---- the pupil ---------------------------------------------------------

  // The same value again (a field's change event after its input events) is no change.
  function setDetail(s, key, value) {
    return DETAILS.indexOf(key) < 0 || s[key] === value ? s : put(s, key, value);
  }

  // Library objective texts and measures that still read as the other gender
  // follow the pupil; whatever the user changed stays, and so do the methods.
  function setGender(s, g) {
    if (g !== "m" && g !== "f") return s;
    var other = { g: g === "m" ? "f" : "m", name: s.name, grade: s.grade };
    var next = copy(s, { g: g });
    next.areas = s.areas.map(function (a) {
      var L = Core.dom(a.d);
      return copy(a, { objs: a.objs.map(function (o) {
        var lo = libObjOf(L, o.lib);
        if (!lo) return o;
        var ch = {};
        if (o.t === Core.g(lo.t, other)) ch.t = Core.g(lo.t, next);
        if (lo.m && o.m === Core.g(lo.m, other)) ch.m = Core.g(lo.m, next);
        return copy(o, ch);
      }) });
    });
    return next;
  }

  // ---- the staff -----------------------------------------------------------

  // Every objective of every area gets the library's method for the member of
  // this id (Core.fillMeth works in place, so on copies). Only that member:
  // an empty method of anybody else is the teacher's "no method" and stays.
  // With `drop` the member's methods are removed first.
  function refill(s, id, drop) {
    var one = copy(s, { staff: s.staff.filter(function (m) { return m.id === id; }) });
    return copy(s, { areas: s.areas.map(function (a) {
      var c = copy(a, { objs: a.objs.map(function (o) {
        var meth = copy(o.meth, {});
        if (drop) delete meth[id];
        return copy(o, { meth: meth });
      }) });
      Core.fillMeth(c, one);
      return c;
    }) });
  }

  // The new member takes the first library role nobody has yet (or the first
  // role when all are taken) and receives library methods everywhere.
  function addStaff(s, newId) {
    if (!room(s.staff, "staff")) return null;
    var have = s.staff.map(function (m) { return m.role; });
    var role = LIB.ROLES.filter(function (r) { return have.indexOf(r.k) < 0; })[0] || LIB.ROLES[0];
    var m = Core.staff({ id: newId ? newId() : "", role: role.k });
    return refill(copy(s, { staff: s.staff.concat([m]) }), m.id);
  }

  function setStaffText(s, id, field, value) {
    var i = indexOfId(s.staff, id);
    if (i < 0 || STAFF_TEXTS.indexOf(field) < 0) return s;
    return copy(s, { staff: replaced(s.staff, i, put(s.staff[i], field, value)) });
  }

  // A label that is empty or still one of the old role's names follows the
  // role, in the chosen form (`masc` for the masculine label); the member's
  // methods are replaced by the library's for the new role. Choosing the other
  // form of the same role changes only such a label.
  function changeRole(s, id, k, masc) {
    var i = indexOfId(s.staff, id), nr = roleOf(k);
    if (i < 0 || !nr) return s;
    var m = s.staff[i], old = roleOf(m.role);
    var name = masc && nr.m ? nr.m : nr.n;
    var label = !m.label || (old && (m.label === old.n || m.label === old.m)) ? name : m.label;
    if (k === m.role) return label === m.label ? s : copy(s, { staff: replaced(s.staff, i, copy(m, { label: label })) });
    var next = copy(s, { staff: replaced(s.staff, i, copy(m, { role: k, label: label })) });
    return refill(next, id, true);
  }

  function removeStaff(s, id) {
    var i = indexOfId(s.staff, id);
    if (i < 0) return s;
    var staff = s.staff.slice();
    staff.splice(i, 1);
    return copy(s, { staff: staff, areas: s.areas.map(function (a) {
      return copy(a, { objs: a.objs.map(function (o) {
        var meth = copy(o.meth, {});
        delete meth[id];
        return copy(o, { meth: meth });
      }) });
    }) });
  }

  // ---- moving and removing records ---------------------------------------

  // The list with the record of this id swapped with the one before it, or the
  // same list for the first record and for an unknown id.
  function movedUp(list, id) {
    var i = indexOfId(list, id);
    if (i <= 0) return list;
    var out = list.slice();
    out[i] = list[i - 1];
    out[i - 1] = list[i];
    return out;
  }

  // The same with the one after it, or the same list for the last record.
  function movedDown(list, id) {
    var i = indexOfId(list, id);
    if (i < 0 || i >= list.length - 1) return list;
    var out = list.slice();
    out[i] = list[i + 1];
    out[i + 1] = list[i];
    return out;
  }

  function without(list, id) {
    var i = indexOfId(list, id);
    if (i < 0) return list;
    var out = list.slice();
    out.splice(i, 1);
    return out;
  }

  // ---- areas -----------------------------------------------------------------

  // The plan with one area changed by fn (which may give the same area back,
  // or null for a refusal).
  function withArea(s, areaId, fn) {
    var i = indexOfId(s.areas, areaId);
    if (i < 0) return s;
    var a = fn(s.areas[i]);
    if (a === s.areas[i]) return s;
    return a ? copy(s, { areas: replaced(s.areas, i, a) }) : null;
  }

  function withList(s, key, list) {
    return list === s[key] ? s : put(s, key, list);
  }

  function addArea(s, d) {
    if (!room(s.areas, "areas")) return null;
    return copy(s, { areas: s.areas.concat([Core.area({ d: d })]) });
  }

  function moveArea(s, areaId) { return withList(s, "areas", movedUp(s.areas, areaId)); }
  function moveAreaDown(s, areaId) { return withList(s, "areas", movedDown(s.areas, areaId)); }
  function removeArea(s, areaId) { return withList(s, "areas", without(s.areas, areaId)); }

  function setArea(s, areaId, ch) {
    return withArea(s, areaId, function (a) { return copy(a, ch); });
  }

  function setRaw(s, areaId, text) { return setArea(s, areaId, { raw: text }); }

  // Typing the baseline keeps it as written; formulating again makes it automatic.
  function editBase(s, areaId, text) { return setArea(s, areaId, { base: text, baseAuto: false }); }
  function regenBase(s, areaId) { return setArea(s, areaId, { base: "", baseAuto: true }); }

  // Choosing a goal of the domain makes the goal automatic again, dropping an
  // edited text; typing it keeps it as written.
  function chooseGoal(s, areaId, i) {
    return withArea(s, areaId, function (a) {
      var L = Core.dom(a.d);
      if (!L || !(i >= 0 && i < L.goals.length)) return a;
      return copy(a, { goalI: i, goalAuto: true, goal: "" });
    });
  }
  function editGoal(s, areaId, text) { return setArea(s, areaId, { goal: text, goalAuto: false }); }

  // A mark is removed when present and appended otherwise, so marks stay in
  // the order they were made. kind "s" marks a strength, any other a difficulty.
  function toggleMark(s, areaId, kind, i) {
    var key = kind === "s" ? "str" : "dif";
    return withArea(s, areaId, function (a) {
      var list = a[key].slice(), at = list.indexOf(i);
      if (at >= 0) list.splice(at, 1);
      else list.push(i);
      return put(a, key, list);
    });
  }

  // The teacher's own mark (a template) in or out of the area's marks; null
  // when the area holds as many as it can.
  function toggleOwn(s, areaId, kind, t) {
    var key = kind === "s" ? "ostr" : "odif";
    return withArea(s, areaId, function (a) {
      var list = (a[key] || []).slice(), at = list.indexOf(t);
      if (at >= 0) list.splice(at, 1);
      else if (list.length >= Core.OWN_MAX) return null;
      else list.push(t);
      return put(a, key, list);
    });
  }

  // ---- objectives ------------------------------------------------------------

  // Replaces the area's objectives by those built from its difficulties.
  function buildObjs(s, areaId) {
    return withArea(s, areaId, function (a) {
      return copy(a, { objs: Core.autoObjs(a, s).slice(0, LIMITS.objs) });
    });
  }

  // The library objective a difficulty leads to: [template, id] or { t, o }.
  function difObj(p) {
    return Array.isArray(p) ? p[1] : (p && p.o) || "";
  }

  // The ids of the library objectives that the area's marked difficulties lead
  // to and that no objective of the area comes from yet, in the order of
  // marking, each once.
  function missingObjs(a) {
    var L = Core.dom(a.d), out = [];
    if (!L) return out;
    var have = a.objs.map(function (o) { return o.lib; });
    a.dif.forEach(function (i) {
      var id = difObj(L.dif[i]);
      if (id && libObjOf(L, id) && have.indexOf(id) < 0 && out.indexOf(id) < 0) out.push(id);
    });
    return out;
  }

  // Building step by step: the objectives of the uncovered difficulties are
  // appended after the area's own, as many as fit. The same plan when there is
  // nothing to add; null when something is missing but the area is full.
  function addMissingObjs(s, areaId) {
    return withArea(s, areaId, function (a) {
      var ids = missingObjs(a);
      if (!ids.length) return a;
      if (!room(a.objs, "objs")) return null;
      var cur = a;
      ids.slice(0, room(a.objs, "objs")).forEach(function (id) {
        cur = copy(cur, { objs: cur.objs.concat([Core.libObj(cur, id, s)]) });
      });
      return cur;
    });
  }

  function addObj(s, areaId, make) {
    return withArea(s, areaId, function (a) {
      return room(a.objs, "objs") ? copy(a, { objs: a.objs.concat([make(a)]) }) : null;
    });
  }

  // A free objective: empty text and measure, evaluated at the plan's end, an
  // empty method for every member.
  function addFreeObj(s, areaId) {
    return addObj(s, areaId, function () {
      var meth = {};
      s.staff.forEach(function (m) { meth[m.id] = ""; });
      return Core.obj({ t: "", m: "", when: Core.periodMonths(s), meth: meth });
    });
  }

  // An objective of her own bank, its texts already in the pupil's gender,
  // with each member's method from the pools.
  function addOwnObj(s, areaId, t, m) {
    return addObj(s, areaId, function (a) {
      var meth = {}, D = Core.dom(a.d);
      s.staff.forEach(function (mb) {
        var used = a.objs.map(function (o) { return o.meth[mb.id]; }).filter(function (x) { return x; });
        meth[mb.id] = Core.methFor(mb, null, a.objs.length, D, s, used);
      });
      return Core.obj({ t: t, m: m, when: Core.periodMonths(s), meth: meth });
    });
  }

  function addLibObj(s, areaId, libId) {
    return addObj(s, areaId, function (a) { return Core.libObj(a, libId, s); });
  }

  function withObj(s, areaId, objId, fn) {
    return withArea(s, areaId, function (a) {
      var i = indexOfId(a.objs, objId);
      if (i < 0) return a;
      var o = fn(a.objs[i]);
      return o === a.objs[i] ? a : copy(a, { objs: replaced(a.objs, i, o) });
    });
  }

  function setObjText(s, areaId, objId, field, value) {
    if (OBJ_TEXTS.indexOf(field) < 0) return s;
    return withObj(s, areaId, objId, function (o) { return put(o, field, value); });
  }

  function setMethod(s, areaId, objId, staffId, value) {
    return withObj(s, areaId, objId, function (o) { return put(o, "meth", put(o.meth, staffId, value)); });
  }

  function moveObj(s, areaId, objId) {
    return withArea(s, areaId, function (a) { return withList(a, "objs", movedUp(a.objs, objId)); });
  }

  // The library's method of a member for an objective, as a new member gets
  // it: the way back from "no method".
  function libMethod(s, areaId, objId, staffId) {
    var m = Core.byId(s.staff, staffId);
    if (!m) return s;
    return withArea(s, areaId, function (a) {
      var i = indexOfId(a.objs, objId), L = Core.dom(a.d);
      if (i < 0) return a;
      var o = a.objs[i], t = Core.methFor(m, libObjOf(L, o.lib), i, L, s);
      return copy(a, { objs: replaced(a.objs, i, put(o, "meth", put(o.meth, staffId, t))) });
    });
  }

  function moveObjDown(s, areaId, objId) {
    return withArea(s, areaId, function (a) { return withList(a, "objs", movedDown(a.objs, objId)); });
  }

  function removeObj(s, areaId, objId) {
    return withArea(s, areaId, function (a) { return withList(a, "objs", without(a.objs, objId)); });
  }

  // Puts a removed objective back at its old position (or last, when the list
  // got shorter); nothing when its area is gone or it is back already.
  function restoreObj(s, areaId, o, at) {
    return withArea(s, areaId, function (a) {
      if (indexOfId(a.objs, o.id) >= 0) return a;
      if (!room(a.objs, "objs")) return null;
      var objs = a.objs.slice();
      objs.splice(Math.min(at, objs.length), 0, o);
      return copy(a, { objs: objs });
    });
  }

  // ---- the plan's year: progress, review meetings ----------------------------

  function setStatus(s, areaId, objId, status) {
    if (status !== "" && Core.STATUS.indexOf(status) < 0) return s;
    return withObj(s, areaId, objId, function (o) { return o.status === status ? o : put(o, "status", status); });
  }

  // A progress entry goes in by its date (after the entries of the same day);
  // its number is the first one in its value unless the caller gives one. The
  // same plan for an entry without a valid date or without a value and a
  // note; null when the objective holds its 30 entries.
  function addEntry(s, areaId, objId, entry, newId) {
    var e = Core.logEntry(copy(entry || {}, { id: newId ? newId() : "" }));
    if (!e || (!e.value.trim() && !e.note.trim())) return s;
    if (!entry || entry.num === undefined) e.num = Core.numIn(e.value);
    return withArea(s, areaId, function (a) {
      var i = indexOfId(a.objs, objId);
      if (i < 0) return a;
      var o = a.objs[i];
      if (o.log.length >= Core.LOG_MAX) return null;
      var log = o.log.slice(), at = log.length;
      while (at > 0 && log[at - 1].date > e.date) at--;
      log.splice(at, 0, e);
      return copy(a, { objs: replaced(a.objs, i, put(o, "log", log)) });
    });
  }

  function removeEntry(s, areaId, objId, entryId) {
    return withArea(s, areaId, function (a) {
      var i = indexOfId(a.objs, objId);
      if (i < 0) return a;
      var log = without(a.objs[i].log, entryId);
      return log === a.objs[i].log ? a : copy(a, { objs: replaced(a.objs, i, put(a.objs[i], "log", log)) });
    });
  }

  // Puts a removed entry back where it was (or last); nothing when it is back
  // already or its objective is gone.
  function restoreEntry(s, areaId, objId, entry, at) {
    return withArea(s, areaId, function (a) {
      var i = indexOfId(a.objs, objId);
      if (i < 0 || indexOfId(a.objs[i].log, entry.id) >= 0) return a;
      if (a.objs[i].log.length >= Core.LOG_MAX) return null;
      var log = a.objs[i].log.slice();
      log.splice(Math.min(at, log.length), 0, entry);
      return copy(a, { objs: replaced(a.objs, i, put(a.objs[i], "log", log)) });
    });
  }

  function setEval(s, areaId, objId, text) {
    return withObj(s, areaId, objId, function (o) { return put(o, "eval", text); });
  }

  function setSummary(s, areaId, text) { return setArea(s, areaId, { summary: text }); }

  var REVIEW_TEXTS = ["date", "people", "summary", "decisions"];

  // A new meeting of the kind ("mid" or "end"), dated today; null when the
  // plan holds its 6 meetings.
  function addReview(s, kind, today, newId) {
    if (s.reviews.length >= Core.REVIEWS_MAX) return null;
    var r = Core.review({ id: newId ? newId() : "", kind: kind, date: today || Core.ymd() });
    return put(s, "reviews", s.reviews.concat([r]));
  }

  // Changes one field of a meeting: a text, its date (a real day or ""), the
  // kind, or "parents" (a boolean).
  function setReview(s, reviewId, field, value) {
    var i = indexOfId(s.reviews, reviewId);
    if (i < 0) return s;
    var ok = field === "date" ? value === "" || Core.isYmd(value) :
      REVIEW_TEXTS.indexOf(field) >= 0 ? typeof value === "string" :
      field === "kind" ? value === "mid" || value === "end" : field === "parents" ? typeof value === "boolean" : false;
    if (!ok) return s;
    return put(s, "reviews", replaced(s.reviews, i, put(s.reviews[i], field, value)));
  }

  function removeReview(s, reviewId) { return withList(s, "reviews", without(s.reviews, reviewId)); }

  function restoreReview(s, r, at) {
    if (indexOfId(s.reviews, r.id) >= 0) return s;
    if (s.reviews.length >= Core.REVIEWS_MAX) return null;
    var list = s.reviews.slice();
    list.splice(Math.min(at, list.length), 0, r);
    return put(s, "reviews", list);
  }

  // ---- the accommodations ----------------------------------------------------

  function withAcc(s, id, fn) {
    var i = indexOfId(s.acc, id);
    if (i < 0) return s;
    var a = fn(s.acc[i]);
    return a === s.acc[i] ? s : put(s, "acc", replaced(s.acc, i, a));
  }

  function accRoom(s) { return s.acc.length < Core.ACC_MAX; }

  // Whether an item of the plan was chosen from this library entry.
  function hasAccLib(s, libId) {
    return s.acc.some(function (a) { return a.lib === libId; });
  }

  // An item chosen from the library, last in its group. The same plan for an
  // unknown entry and for one the plan holds already; null when it holds 30.
  function addAccLib(s, libId, newId) {
    var L = Core.accLib(libId);
    if (!L || hasAccLib(s, L.id)) return s;
    if (!accRoom(s)) return null;
    var a = Core.accItem({ id: newId ? newId() : "", g: L.g, lib: L.id, t: L.t });
    return put(s, "acc", s.acc.concat([a]));
  }

  // An item of the teacher's own in the group ("teach" or "test"), its text
  // possibly still empty; null when the plan holds 30.
  function addAccFree(s, g, text, newId) {
    if (g !== "teach" && g !== "test") return s;
    if (!accRoom(s)) return null;
    var a = { id: newId ? newId() : Core.uid(), g: g, lib: "", t: Core.str(text, 300), subj: "" };
    return put(s, "acc", s.acc.concat([a]));
  }

  // The text as the editor shows it, in the pupil's gender: unchanged it
  // keeps the template, so the item still follows the pupil's gender; the
  // library entry's text written back becomes its template again.
  function setAccText(s, id, text) {
    if (typeof text !== "string") return s;
    text = Core.str(text, 300);
    return withAcc(s, id, function (a) {
      if (text === a.t || text === Core.g(a.t, s)) return a;
      var L = Core.accLib(a.lib);
      return put(a, "t", L && text === Core.g(L.t, s) ? L.t : text);
    });
  }

  function setAccSubj(s, id, text) {
    if (typeof text !== "string") return s;
    text = Core.str(text, 120);
    return withAcc(s, id, function (a) { return a.subj === text ? a : put(a, "subj", text); });
  }

  // Swaps the item with the one before it (dir -1) or after it (1) in its own
  // group; the same plan at the group's end.
  function stepAcc(s, id, dir) {
    var i = indexOfId(s.acc, id);
    if (i < 0) return s;
    for (var j = i + dir; j >= 0 && j < s.acc.length; j += dir) {
      if (s.acc[j].g !== s.acc[i].g) continue;
      var list = s.acc.slice();
      list[i] = s.acc[j];
      list[j] = s.acc[i];
      return put(s, "acc", list);
    }
    return s;
  }
  function moveAcc(s, id) { return stepAcc(s, id, -1); }
  function moveAccDown(s, id) { return stepAcc(s, id, 1); }

  function removeAcc(s, id) { return withList(s, "acc", without(s.acc, id)); }

  // Puts a removed item back at its old position (or last); nothing when it
  // is back already or was chosen from the library again meanwhile.
  function restoreAcc(s, a, at) {
    if (!a || indexOfId(s.acc, a.id) >= 0 || (a.lib && hasAccLib(s, a.lib))) return s;
    if (!accRoom(s)) return null;
    var list = s.acc.slice();
    list.splice(Math.min(at, list.length), 0, a);
    return put(s, "acc", list);
  }

  // ---- the next year's plan --------------------------------------------------

  // A date a year on (the 29th of February becomes the 28th); other text stays.
  function yearOn(d) {
    if (!Core.isYmd(d)) return d;
    var y = +d.slice(0, 4) + 1, md = d.slice(5);
    if (md === "02-29") md = "02-28";
    return y + "-" + md;
  }

  var DMY_RE = /^(\d{2})\.(\d{2})\.(\d{4})$/;

  function lastWords(t) {
    return String(t || "").trim().replace(/[.\s]+$/, "");
  }

  // The next year's plan made from this one, which stays as it is: new ids,
  // the grade one step up (none past the last), the year one up ("" when it
  // cannot be read), the period a year on, written today, the same staff,
  // areas and accommodations, the official details but last year's meeting, next review and
  // closing page. Reached objectives are not carried but listed in the
  // background; the others come with no status, entries or evaluation. An area whose
  // objectives have entries starts its baseline from the last of them, as a
  // baseline to edit. The meetings and the summaries stay behind; `prev`
  // names the old plan.
  function nextYear(s, today, newId) {
    var make = newId || Core.uid;
    today = Core.isYmd(today) ? today : Core.ymd();
    var gi = Core.GRADES.indexOf(s.grade);
    var grade = gi >= 0 && gi < Core.GRADES.length - 1 ? Core.GRADES[gi + 1] : s.grade;
    var year = s.year.trim() ? Core.nextYearText(s.year) : "";
    var next = Core.student(JSON.parse(JSON.stringify(copy(s, {
      id: make(), grade: grade, year: year, from: yearOn(s.from) || today, to: yearOn(s.to), date: today,
      reviews: [], prev: s.id, ts: Date.now(),
      // the last year's meeting, next review and closing page stay with it
      meetDate: "", nextDate: "", cNotes: "", cRecs: ""
    }))));
    var ids = {};
    next.staff.forEach(function (m) { var n = make(); ids[m.id] = n; m.id = n; });
    var endOf = s.year.trim() ? "בסוף שנת " + s.year.trim() + ": " : "בסוף השנה הקודמת: ";
    var reachedLines = [];
    next.areas = next.areas.map(function (a, ai) {
      var L = Core.dom(a.d), last = [];
      var objs = [];
      s.areas[ai].objs.forEach(function (o, oi) {
        var c = a.objs[oi];
        if (o.log.length) last.push(lastWords(o.t) + " – " + o.log[o.log.length - 1].value);
        if (o.status === "done") { reachedLines.push("- " + (L ? L.n : "") + ": " + lastWords(o.t)); return; }
        var meth = {};
        Object.keys(c.meth).forEach(function (k) { meth[has(ids, k) ? ids[k] : k] = c.meth[k]; });
        // an evaluation date written day.month.year moves a year on too
        var when = c.when.replace(DMY_RE, function (_, d, m, y) { return d + "." + m + "." + (+y + 1); });
        objs.push(copy(c, { id: make(), when: when, meth: meth, status: "", log: [], eval: "" }));
      });
      var ch = { id: make(), objs: objs, summary: "" };
      if (last.length) {
        var base = endOf + last.join("; ") + ".";
        var before = Core.baseOf(s.areas[ai], s);
        ch.base = (before ? base + "\n" + before : base).slice(0, 4000);
        ch.baseAuto = false;
      }
      return copy(a, ch);
    });
    // The accommodations come along as they are, under new ids.
    next.acc.forEach(function (a) { a.id = make(); });
    if (reachedLines.length) {
      var head = s.year.trim() ? "יעדים שהושגו בשנת " + s.year.trim() + ":" : "יעדים שהושגו בשנה הקודמת:";
      var add = head + "\n" + reachedLines.join("\n");
      next.notes = (next.notes.trim() ? next.notes.replace(/\s+$/, "") + "\n\n" + add : add).slice(0, 2000);
    }
    return next;
  }

  // The next year's plan of the plan with this id, first in the list and
  // current; the same data for an unknown id, null when the list is full.
  function addNextYear(doc, id, today, newId) {
    var src = Core.byId(doc.students, id);
    if (!src) return doc;
    if (!room(doc.students, "plans")) return null;
    var n = nextYear(src, today, newId);
    return copy(doc, { students: [n].concat(doc.students), cur: n.id });
  }

  // The plans in the order of their next due review, soonest first; plans with
  // no review due come last; ties keep the list's order.
  function byDue(plans, today) {
    return plans.map(function (s, i) {
      var d = Core.dueReview(s, today);
      return { s: s, k: d ? d.date : "\uffff", i: i };
    }).sort(function (a, b) { return a.k < b.k ? -1 : a.k > b.k ? 1 : a.i - b.i; })
      .map(function (x) { return x.s; });
  }

  Core.plan = {
    LIMITS: LIMITS,
    room: room,
    roleOf: roleOf,
    choose: choose,
    newPlan: newPlan,
    duplicate: duplicate,
    deletePlan: deletePlan,
    addPlans: addPlans,
    setDetail: setDetail,
    setGender: setGender,
    addStaff: addStaff,
    setStaffText: setStaffText,
    changeRole: changeRole,
    removeStaff: removeStaff,
    addArea: addArea,
    moveArea: moveArea,
    moveAreaDown: moveAreaDown,
    removeArea: removeArea,
    setRaw: setRaw,
    editBase: editBase,
    regenBase: regenBase,
    chooseGoal: chooseGoal,
    editGoal: editGoal,
    toggleMark: toggleMark,
    toggleOwn: toggleOwn,
    addOwnObj: addOwnObj,
    buildObjs: buildObjs,
    missingObjs: missingObjs,
    addMissingObjs: addMissingObjs,
    addFreeObj: addFreeObj,
    addLibObj: addLibObj,
    setObjText: setObjText,
    setMethod: setMethod,
    libMethod: libMethod,
    moveObj: moveObj,
    moveObjDown: moveObjDown,
    removeObj: removeObj,
    restoreObj: restoreObj,
    // the plan's year
    setStatus: setStatus,
    addEntry: addEntry,
    removeEntry: removeEntry,
    restoreEntry: restoreEntry,
    setEval: setEval,
    setSummary: setSummary,
    addReview: addReview,
    setReview: setReview,
    removeReview: removeReview,
    restoreReview: restoreReview,
    // the accommodations
    addAccLib: addAccLib,
    addAccFree: addAccFree,
    setAccText: setAccText,
    setAccSubj: setAccSubj,
    moveAcc: moveAcc,
    moveAccDown: moveAccDown,
    removeAcc: removeAcc,
    restoreAcc: restoreAcc,
    nextYear: nextYear,
    addNextYear: addNextYear,
    byDue: byDue
  };
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
