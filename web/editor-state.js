// Editor: the one owner of the main window's plan data, its current plan and
// its saving. Views read the data through it and hand it changed records made
// by Core.plan; they never change a record in place.
//
// Saving goes by plan: each changed plan, each deleted plan and the settings
// are sent on their own, one request at a time, each naming the revision of
// the stored data it started from. When another window saved meanwhile the
// server refuses (409); the window then reads the stored data, merges by plan
// (Core.merge) and sends what is still its own. Windows tell each other of a
// save through a broadcast, and a window that gains focus, or every few
// seconds while shown, asks for the stored revision, so what it shows is
// never older than that. A failed save keeps the change, says so once and is
// tried again after growing pauses. What is still unsaved when the window
// closes is sent on its way out and also noted in localStorage; the next
// window to open compares that note with the stored data and offers to bring
// back whatever did not reach the disk. Nothing is saved before the stored
// data has arrived, nor over a data file the server could not read.
var Editor = (function () {
  "use strict";
  var SAVE_DELAY = 500;
  var POLL = 3000;
  // Browsers refuse a keepalive request whose body is over 64 KiB.
  var KEEPALIVE_MAX = 63000;
  // The server's body limit for a whole-data save (restore, import), and the
  // size at which the page starts to warn.
  var WHOLE_MAX = 40 * 1024 * 1024;
  var WHOLE_WARN = 30 * 1024 * 1024;
  var SAVE_FAILED = "השמירה לא הצליחה";
  var KEPT = "השינוי לא אבד: ננסה לשמור שוב לבד.";
  var NOTE_KEY = "pravik.unsaved";

  var planData = Core.blank();
  var storedArrived = false;   // until then planData is the blank document
  var damaged = null;          // the server's note of a data file it could not read
  var rev = "";                // the revision of the stored data this window builds on
  var base = {};               // id → the stored text of each plan as last known
  var pend = { plans: {}, deleted: {}, set: false, cur: false, whole: false, bank: false, bankDrop: false };
  var bankBase = {};           // id → true for each entry of the bank as last stored
  var sizes = {};              // id → bytes of the plan's JSON when last saved or loaded
  var setSize = 0;
  var warned = false;
  var saveTimer = 0;
  var busy = false;            // a request of the save queue is on its way
  var wantRefresh = false;
  var failures = 0;            // failed tries in a row
  var failShown = false;
  var conflicts = 0;           // refusals in a row because another window saved
  var closed = false;
  // Each version of a plan made by update() → the record that entered the
  // data first, so a plan keeps its identity through its edits.
  var firstVersion = new WeakMap();
  var channel = null;
  try { channel = new BroadcastChannel("pravik-data"); } catch (e) { channel = null; }

  function has(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }
  function two(n) { return n < 10 ? "0" + n : String(n); }
  function origin(p) { return firstVersion.get(p) || p; }
  function data() { return planData; }

  // The current plan, or null.
  function plan() { return Core.byId(planData.students, planData.cur) || null; }

  function arrived() { return storedArrived; }
  function damage() { return damaged; }
  function revision() { return rev; }

  // The present version of a plan record seen earlier, or null when that plan
  // has left the data (deleted, or all plans replaced by a restore).
  function still(p) {
    if (!p) return null;
    var o = origin(p), list = planData.students;
    for (var i = 0; i < list.length; i++) if (origin(list[i]) === o) return list[i];
    return null;
  }

  // Whether a plan record seen earlier, in its present version, is the current plan.
  function isCurrent(p) {
    var now = still(p);
    return !!now && now === plan();
  }

  function bankOf(d) { return d && d.bank && Array.isArray(d.bank.items) ? d.bank : { items: [] }; }
  function bankIds(d) {
    var ids = {};
    bankOf(d).items.forEach(function (e) { ids[e.id] = true; });
    return ids;
  }

  function bytes(v) {
    return new TextEncoder().encode(JSON.stringify(v)).length;
  }

  // The size of the whole data as a whole save would send it, from the sizes
  // of its plans as last measured.
  function wholeSize() {
    var n = setSize + bytes(bankOf(planData)) + 64;
    planData.students.forEach(function (s) { n += (has(sizes, s.id) ? sizes[s.id] : 0) + 1; });
    return n;
  }

  function mb(n) { return Math.round(n / (1024 * 1024)); }

  function checkSize() {
    if (warned || wholeSize() < WHOLE_WARN) return;
    warned = true;
    Base.toast("כל התוכניות יחד תופסות כבר " + mb(wholeSize()) + " MB. שחזור גיבוי ופתיחת קובץ גיבוי אפשריים עד " +
      mb(WHOLE_MAX) + " MB: כדאי לשמור קובץ גיבוי ולמחוק תוכניות ישנות שכבר לא צריך.", null, true);
  }

  // Measures the plans a few at a time after the data arrives, so the start
  // is not held up by a large caseload.
  function measureAll() {
    var list = planData.students.slice(), i = 0;
    setSize = bytes(planData.set);
    (function step() {
      for (var k = 0; k < 8 && i < list.length; k++, i++) {
        var id = list[i].id;
        if (!has(sizes, id)) sizes[id] = has(base, id) ? new TextEncoder().encode(base[id]).length : bytes(list[i]);
      }
      if (i < list.length) setTimeout(step, 0);
      else checkSize();
    })();
  }

  // The stored texts of the plans of a stored value (the raw list, before
  // normalising, whose plans line up with the normalised ones).
  function texts(raw, doc) {
    var list = raw && Array.isArray(raw.students) ? raw.students : [], out = {};
    doc.students.forEach(function (s, i) { out[s.id] = JSON.stringify(i < list.length ? list[i] : s); });
    return out;
  }

  // A stored value whose plans lack ids, or share one (written by hand or
  // long ago), cannot be saved by plan: each such plan gets an id from its
  // place, the same in every window, and the first change saves the data
  // whole once.
  function prepare(v) {
    if (!v || typeof v !== "object" || !Array.isArray(v.students)) return { raw: v, fixed: false };
    var seen = {}, fixed = false;
    var list = v.students.map(function (p, i) {
      var rec = p && typeof p === "object" && !Array.isArray(p) ? p : {};   // the page shows such an entry as an empty plan
      var id = typeof rec.id === "string" ? rec.id.slice(0, 40) : "";
      if (rec === p && id && id === p.id && !has(seen, id)) { seen[id] = true; return p; }
      var n = "old" + i;
      while (has(seen, n)) n += "x";
      seen[n] = true;
      fixed = true;
      return Object.assign({}, rec, { id: n });
    });
    return { raw: fixed ? Object.assign({}, v, { students: list }) : v, fixed: fixed };
  }

  // The answer of /api/state has arrived: its data (null when none or when
  // the file is damaged), its revision and its note of damage.
  function load(doc, st) {
    var prep = prepare(st && st.data);
    if (prep.fixed) doc = Core.normalize(prep.raw);
    pend.whole = prep.fixed;
    planData = doc;
    rev = st && typeof st.rev === "string" ? st.rev : "";
    damaged = st && st.damaged ? st.damaged : null;
    storedArrived = !damaged;
    base = texts(prep.raw, doc);
    bankBase = bankIds(doc);
    measureAll();
    if (storedArrived) setTimeout(checkNote, 0);
    else if (typeof Backups !== "undefined") setTimeout(function () { Backups.damaged(damaged); }, 0);
  }

  // Notes what changed between two versions of the data, for the saves.
  function noteChanges(prev, next) {
    var before = {}, seen = {};
    prev.students.forEach(function (p) { before[p.id] = p; });
    next.students.forEach(function (p) {
      seen[p.id] = true;
      if (before[p.id] === p) return;
      if (has(before, p.id)) firstVersion.set(p, origin(before[p.id]));
      pend.plans[p.id] = true;
      delete pend.deleted[p.id];
    });
    prev.students.forEach(function (p) {
      if (has(seen, p.id)) return;
      delete pend.plans[p.id];
      if (has(base, p.id)) pend.deleted[p.id] = true;
    });
    if (prev.set !== next.set) pend.set = true;
    if (prev.bank !== next.bank) pend.bank = true;
    if (prev.cur !== next.cur) pend.cur = true;
  }

  // Takes a whole new plan data and saves what changed in it. Refused before
  // the stored data arrived.
  function replace(doc, now) {
    if (!storedArrived) return false;
    noteChanges(planData, doc);
    planData = doc;
    save(now);
    return true;
  }

  // Puts the changed version `next` of the plan record `prev` in its place and
  // saves. False, with nothing done, when next is no change (null or prev
  // itself) or prev is not in the data.
  function update(prev, next, now) {
    var i = storedArrived ? planData.students.indexOf(prev) : -1;
    if (i < 0 || !next || next === prev) return false;
    firstVersion.set(next, origin(prev));
    var list = planData.students.slice();
    list[i] = next;
    planData = Object.assign({}, planData, { students: list });
    pend.plans[next.id] = true;
    save(now);
    return true;
  }

  function setSettings(set, now) {
    return replace(Object.assign({}, planData, { set: set }), now);
  }

  // The teacher's own bank, and a new version of it; `drop` when an entry
  // left it, so that the server keeps a snapshot before.
  function bank() { return bankOf(planData); }
  function setBank(b, drop) {
    if (drop) pend.bankDrop = true;
    return replace(Object.assign({}, planData, { bank: b }), true);
  }

  // Puts a deleted plan record back where it was (the undo of a delete).
  function bringBack(rec, at) {
    if (!storedArrived || Core.byId(planData.students, rec.id)) return false;
    var list = planData.students.slice();
    list.splice(Math.max(0, Math.min(at, list.length)), 0, rec);
    return replace(Object.assign({}, planData, { students: list, cur: rec.id }), true);
  }

  // ---- the save queue --------------------------------------------------------

  function pending() {
    return pend.set || pend.bank || pend.cur || Object.keys(pend.plans).length > 0 || Object.keys(pend.deleted).length > 0;
  }

  function save(now) {
    clearTimeout(saveTimer);
    saveTimer = 0;
    // Until the stored data is here the page holds the blank document; sending
    // it would replace the user's plans.
    if (!storedArrived) return;
    if (now && !failures) run();
    else saveTimer = setTimeout(run, failures ? Core.merge.pause(failures) : SAVE_DELAY);
  }

  // The next request the queue should send, or null: the settings, then the
  // deletes, then the changed plans (the current one last, carrying the
  // current plan's id), then the current plan's id alone.
  function nextJob() {
    if (pend.whole) {
      var sent = planData;
      return { path: "/api/data?base=" + encodeURIComponent(rev), body: sent, done: function () {
        pend.whole = false;
        base = texts(sent, sent);
        sent.students.forEach(function (p) { if (Core.byId(planData.students, p.id) === p) delete pend.plans[p.id]; });
        Object.keys(pend.deleted).forEach(function (id) { if (!Core.byId(sent.students, id)) delete pend.deleted[id]; });
        if (planData.set === sent.set) pend.set = false;
        if (planData.bank === sent.bank) { pend.bank = false; pend.bankDrop = false; }
        bankBase = bankIds(sent);
        if (planData.cur === sent.cur) pend.cur = false;
      } };
    }
    if (pend.set) {
      var set = planData.set;
      return { path: "/api/settings", body: { base: rev, set: set }, done: function () {
        setSize = bytes(set);
        if (planData.set === set) pend.set = false;
      } };
    }
    if (pend.bank) {
      var bk = bankOf(planData), drop = pend.bankDrop;
      return { path: "/api/bank", body: { base: rev, bank: bk, drop: drop }, done: function () {
        bankBase = {};
        bk.items.forEach(function (e) { bankBase[e.id] = true; });
        if (bankOf(planData) === bk) pend.bank = false;
        if (drop) pend.bankDrop = false;
      } };
    }
    var del = Object.keys(pend.deleted)[0];
    if (del) {
      // The current plan goes with the delete (none when the last plan went).
      var dbody = { base: rev, "delete": del }, dcur = pend.cur ? planData.cur : null;
      if (dcur !== null) dbody.cur = dcur;
      return { path: "/api/plan", body: dbody, done: function () {
        delete base[del];
        delete sizes[del];
        delete pend.deleted[del];
        if (dcur !== null && planData.cur === dcur) pend.cur = false;
      } };
    }
    var ids = Object.keys(pend.plans).filter(function (id) { return Core.byId(planData.students, id); });
    Object.keys(pend.plans).forEach(function (id) { if (ids.indexOf(id) < 0) delete pend.plans[id]; });
    if (!ids.length && pend.cur && Core.byId(planData.students, planData.cur)) ids = [planData.cur];
    if (!ids.length) { pend.cur = false; return null; }
    var id = ids.filter(function (x) { return x !== planData.cur; })[0] || ids[0];
    var p = Core.byId(planData.students, id), body = { base: rev, plan: p };
    var withCur = id === planData.cur;
    if (withCur) body.cur = planData.cur;
    return { path: "/api/plan", body: body, done: function () {
      base[id] = JSON.stringify(p);
      sizes[id] = new TextEncoder().encode(base[id]).length;
      if (Core.byId(planData.students, id) === p) delete pend.plans[id];
      if (withCur && planData.cur === body.cur) pend.cur = false;
      // Deleted while on its way: the delete follows.
      if (!Core.byId(planData.students, id)) pend.deleted[id] = true;
    } };
  }

  function run() {
    saveTimer = 0;
    if (busy || !storedArrived) return;
    if (wantRefresh) { refresh().then(run, failed); return; }
    var job = nextJob();
    if (!job) return;
    busy = true;
    Base.api(job.path, job.body).then(function (ans) {
      busy = false;
      if (ans && typeof ans.rev === "string") rev = ans.rev;
      job.done();
      conflicts = 0;
      if (failures) {
        failures = 0;
        failShown = false;
        Base.toast("השינויים נשמרו.");
      }
      tell();
      checkSize();
      if (pending()) run();
      else dropNote();
    }, function (e) {
      busy = false;
      if (e.status === 409 && ++conflicts < 6) {
        wantRefresh = true;
        refresh().then(run, function (e2) { failed(e2); });
        return;
      }
      conflicts = 0;
      failed(e);
    });
  }

  // A failed save: said once, tried again after a growing pause.
  function failed(e) {
    failures++;
    if (!failShown) {
      failShown = true;
      // The server's own answer to a failed write already says so.
      var msg = e.message === SAVE_FAILED ? SAVE_FAILED : SAVE_FAILED + ": " + e.message;
      Base.toast(msg.replace(/[.!]?$/, ".") + " " + KEPT, null, true);
    }
    clearTimeout(saveTimer);
    saveTimer = setTimeout(run, Core.merge.pause(failures));
  }

  // ---- other windows ---------------------------------------------------------

  function tell() {
    if (channel) try { channel.postMessage({ rev: rev }); } catch (e) { /* closed */ }
  }

  var refreshing = null;

  // Reads the stored data and merges it into this window's. Resolves true when
  // anything came from elsewhere.
  function refresh() {
    if (refreshing) return refreshing;
    if (busy) { wantRefresh = true; return Promise.resolve(false); }
    busy = true;
    refreshing = Base.api("/api/state").then(function (st) {
      busy = false;
      refreshing = null;
      wantRefresh = false;
      return took(st);
    }, function (e) {
      busy = false;
      refreshing = null;
      throw e;
    });
    return refreshing;
  }

  function took(st) {
    if (!st || typeof st.rev !== "string") return false;
    if (damaged && !st.damaged) {
      // Another window brought a good copy back over the damaged file.
      load(Core.normalize(st.data), st);
      Base.close("dmgDlg");
      if (typeof PlanList !== "undefined") PlanList.drawAll();
      return true;
    }
    if (st.damaged) return false;
    if (st.rev === rev) return false;
    var prep = prepare(st.data);
    var stored = Core.normalize(prep.raw);
    if (prep.fixed) pend.whole = true;
    var before = plan(), beforeList = planData.students, bankBefore = bankOf(planData);
    var held = texts(prep.raw, stored);
    var r = Core.merge.merge(planData, stored, held, base, Object.assign({}, pend, { bankBase: bankBase }));
    // Records taken from the stored data keep the identity of ours.
    r.doc.students.forEach(function (s) {
      var mine = Core.byId(beforeList, s.id);
      if (mine && mine !== s) firstVersion.set(s, origin(mine));
    });
    planData = r.doc;
    rev = st.rev;
    base = held;
    pend.plans = r.changes.plans;
    pend.deleted = r.changes.deleted;
    pend.set = r.changes.set;
    pend.bank = r.changes.bank;
    bankBase = bankIds(stored);
    setSize = bytes(planData.set);
    stored.students.forEach(function (s) { if (!has(sizes, s.id)) sizes[s.id] = new TextEncoder().encode(held[s.id]).length; });
    var now = plan();
    if (typeof Bank !== "undefined" && !Core.merge.same(bankOf(r.doc), bankBefore)) Bank.changed();
    if (typeof PlanList !== "undefined") {
      if (now !== before && (!now || !before || now.id !== before.id || r.taken.indexOf(now.id) >= 0)) PlanList.drawAll();
      else PlanList.draw();
    }
    // The copies marked here, and those another window marked and stored.
    var marks = r.copies.concat(planData.students.filter(function (s) {
      return r.copies.indexOf(s.id) < 0 && !Core.byId(beforeList, s.id) && s.name.slice(-Core.merge.OTHER_TAIL.length) === Core.merge.OTHER_TAIL;
    }).map(function (s) { return s.id; }));
    if (marks.length) {
      var names = marks.map(function (id) {
        var c = Core.byId(planData.students, id);
        return c ? (c.name || "(בלי שם)") : "";
      });
      Base.toast("אותה תוכנית שונתה בשני חלונות בבת אחת, ושתי הגרסאות נשמרו. אחת מהן נקראת עכשיו: " +
        names.join(", ") + ".", null, true);
    }
    if (pending()) save(true);
    return true;
  }

  // Asks the server for the stored revision and merges when it moved on.
  function look() {
    if ((!storedArrived && !damaged) || busy) return;
    Base.api("/api/rev").then(function (v) {
      if (v && typeof v.rev === "string" && v.rev !== rev && !busy) refresh().catch(function () {});
    }, function () { /* the next look tries again */ });
  }

  if (channel) channel.onmessage = function (ev) {
    var m = ev && ev.data;
    if ((storedArrived || damaged) && m && typeof m.rev === "string" && m.rev !== rev) refresh().catch(function () {});
  };
  window.addEventListener("focus", look);
  setInterval(function () { if (document.visibilityState !== "hidden") look(); }, POLL);

  // ---- whole saves -------------------------------------------------------------

  // Saves a whole new plan data (a restore, an import, a fresh start) in one
  // request; the server keeps a snapshot of what it replaces under `step`.
  // Resolves true when stored; a refusal is shown and resolves false.
  function whole(doc, step) {
    if (!storedArrived && !damaged) return Promise.resolve(false);
    var body = JSON.stringify(doc);
    var n = new TextEncoder().encode(body).length;
    if (n > WHOLE_MAX - 4096) {
      Base.toast("אי אפשר לשמור את כל התוכניות יחד: הן תופסות " + mb(n) + " MB, ושמירה כזאת אפשרית עד " + mb(WHOLE_MAX) +
        " MB. מוחקים קודם תוכניות ישנות שכבר לא צריך.", null, true);
      return Promise.resolve(false);
    }
    if (busy || refreshing) return new Promise(function (r) { setTimeout(r, 100); }).then(function () { return whole(doc, step); });
    busy = true;
    clearTimeout(saveTimer);
    saveTimer = 0;
    var url = "/api/data?base=" + encodeURIComponent(rev) + "&step=" + encodeURIComponent(step);
    return Base.api(url, doc).then(function (ans) {
      busy = false;
      rev = ans && typeof ans.rev === "string" ? ans.rev : rev;
      planData = doc;
      damaged = null;
      storedArrived = true;
      pend = { plans: {}, deleted: {}, set: false, cur: false, whole: false, bank: false, bankDrop: false };
      failures = 0;
      base = texts(doc, doc);
      bankBase = bankIds(doc);
      sizes = {};
      measureAll();
      dropNote();
      tell();
      return true;
    }, function (e) {
      busy = false;
      if (e.status === 409) {
        Base.toast("התוכניות השתנו בינתיים בחלון אחר. החלון עודכן: אפשר לנסות שוב.", null, true);
        if (storedArrived) refresh().catch(function () {});
      } else {
        Base.toast(e.message, null, true);
      }
      if (pending()) save();
      return false;
    });
  }

  // ---- closing with unsaved changes ------------------------------------------------

  function readNotes() {
    try {
      var v = JSON.parse(localStorage.getItem(NOTE_KEY) || "[]");
      return Array.isArray(v) ? v : [];
    } catch (e) { return []; }
  }

  function dropNote() {
    // Only this window's own note goes; notes left by closed windows wait for checkNote.
    if (!noted) return;
    noted = false;
    try {
      var list = readNotes().filter(function (n) { return n && n.win !== WIN; });
      if (list.length) localStorage.setItem(NOTE_KEY, JSON.stringify(list));
      else localStorage.removeItem(NOTE_KEY);
    } catch (e) { /* nothing kept */ }
  }

  var WIN = Core.uid();
  var noted = false;

  // Notes what is still unsaved in localStorage, for the next window to check.
  function writeNote() {
    var plans = Object.keys(pend.plans).map(function (id) { return Core.byId(planData.students, id); }).filter(Boolean);
    var note = { win: WIN, at: new Date().toISOString(), rev: rev, plans: plans,
      deleted: Object.keys(pend.deleted), set: pend.set ? planData.set : null,
      bank: pend.bank ? bankOf(planData) : null };
    try {
      var list = readNotes().filter(function (n) { return n && n.win !== WIN; });
      list.push(note);
      localStorage.setItem(NOTE_KEY, JSON.stringify(list));
      noted = true;
    } catch (e) { /* too large for the browser's store: the send below is all there is */ }
  }

  // A change still unsaved when the window goes away (or is hidden) is sent
  // at once. fetch with keepalive outlives the page (sendBeacon cannot carry
  // the token header); a larger body goes as an ordinary request, which the
  // browser usually still delivers. One request can go: a second would need
  // the revision the first one's answer brings.
  function flush(closing) {
    if (!storedArrived || !pending()) return;
    if (closing) {
      if (closed) return;
      closed = true;
      writeNote();
    }
    if (!closing) { if (!busy) { clearTimeout(saveTimer); run(); } return; }
    // A request already on its way may be cut off with the page: the same
    // save goes again; should both arrive, the second is refused unwritten.
    clearTimeout(saveTimer);
    saveTimer = 0;
    var job = nextJob();
    if (!job) return;
    var body = JSON.stringify(job.body);
    var small = new TextEncoder().encode(body).length < KEEPALIVE_MAX;
    try {
      fetch(job.path, { method: "POST", keepalive: small, body: body,
        headers: { "X-Token": TOKEN, "Content-Type": "application/json" } }).catch(function () {});
    } catch (e) { /* the page is going away */ }
  }
  window.addEventListener("pagehide", function () { flush(true); });
  window.addEventListener("beforeunload", function () { flush(true); });
  // A hidden window saves like any other time, and reports a failure the same way.
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flush(false);
    else look();
  });

  // At the start: notes left by windows that closed with unsaved changes.
  // Whatever the stored data does not already hold is offered back.
  function checkNote() {
    var notes = readNotes().filter(function (n) { return n && n.win !== WIN; });
    if (!notes.length) return;
    try { localStorage.removeItem(NOTE_KEY); } catch (e) { /* read-only store */ }
    var lost = [], when = "", phrases = [], have = {};
    bankOf(planData).items.forEach(function (e) { have[Core.bank.key(e)] = true; });
    notes.forEach(function (n) {
      // Her phrases kept in a window that closed before they were stored.
      Core.bank.norm(n.bank).items.forEach(function (e) {
        var k = Core.bank.key(e);
        if (has(have, k)) return;
        have[k] = true;
        phrases.push(e);
        when = when || n.at;
      });
      (Array.isArray(n.plans) ? n.plans : []).forEach(function (raw) {
        var p = Core.student(raw), now = Core.byId(planData.students, p.id);
        if (now && Core.merge.same(now, p)) return;
        lost.push({ plan: p, inPlace: !!now && n.rev === rev });
        when = n.at;
      });
    });
    if (!lost.length && !phrases.length) return;
    var names = lost.map(function (l) { return l.plan.name || "(בלי שם)"; });
    var what = [];
    if (lost.length) what.push("השינויים ב" + Markup.count(names.length, "plans") + " לא הגיעו לדיסק: " + names.join(", "));
    if (phrases.length) what.push((phrases.length === 1 ? "ניסוח אחד שנשמר במאגר שלך לא הגיע" : phrases.length + " ניסוחים שנשמרו במאגר שלך לא הגיעו") + " לדיסק");
    var t = new Date(when);
    var at = isNaN(t.getTime()) ? "" : " ב-" + two(t.getDate()) + "." + two(t.getMonth() + 1) + "." +
      t.getFullYear() + " בשעה " + two(t.getHours()) + ":" + two(t.getMinutes());
    Base.ask("שינויים שלא נשמרו",
      "כשהחלון נסגר" + at + ", " + what.join(", ו") + ". אפשר להחזיר אותם עכשיו." +
      (lost.length ? " תוכנית שהשתנתה מאז תחזור כתוכנית נוספת, לצד מה שנשמר." : ""),
      "↩ להחזיר את השינויים", function () { bringNotes(lost, phrases); });
  }

  function bringNotes(lost, phrases) {
    var doc = planData;
    if (phrases && phrases.length) doc = Object.assign({}, doc, { bank: Core.bank.merge(bankOf(doc), { items: phrases }, {}) });
    lost.forEach(function (l) {
      var i = -1;
      for (var k = 0; k < doc.students.length; k++) if (doc.students[k].id === l.plan.id) i = k;
      if (l.inPlace && i >= 0) {
        var list = doc.students.slice();
        list[i] = l.plan;
        doc = Object.assign({}, doc, { students: list });
      } else {
        doc = Core.plan.addPlans(doc, [l.plan]).doc;
      }
    });
    replace(doc, true);
    if (typeof PlanList !== "undefined") PlanList.drawAll();
    if (phrases && phrases.length && typeof Bank !== "undefined") Bank.changed();
  }

  return {
    data: data, plan: plan, arrived: arrived, still: still, isCurrent: isCurrent, damage: damage, revision: revision,
    load: load, replace: replace, update: update, setSettings: setSettings, bank: bank, setBank: setBank, bringBack: bringBack, whole: whole,
    refresh: refresh, wholeSize: wholeSize, WHOLE_MAX: WHOLE_MAX
  };
})();
