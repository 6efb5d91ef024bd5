// Editor: the one owner of the main window's plan data, its current plan and
// its saving. Views read the data through it and hand it changed records made
// by Core.plan; they never change a record in place. A change is saved 500 ms
// after the last one, or at once when asked; nothing is saved before the
// stored data has arrived, and a save still waiting when the window closes is
// sent on its way out.
var Editor = (function () {
  "use strict";
  var SAVE_DELAY = 500;
  // Browsers refuse a keepalive request whose body is over 64 KiB.
  var KEEPALIVE_MAX = 63000;
  var SAVE_FAILED = "השמירה לא הצליחה";

  var planData = Core.blank();
  var storedArrived = false;   // until then planData is the blank document
  var saveTimer = 0;
  // Each version of a plan made by update() → the record that entered the
  // data first, so a plan keeps its identity through its edits.
  var firstVersion = new WeakMap();

  function origin(p) { return firstVersion.get(p) || p; }

  function data() { return planData; }

  // The current plan, or null.
  function plan() { return Core.byId(planData.students, planData.cur) || null; }

  function arrived() { return storedArrived; }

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

  // The stored data has arrived (normalised); from now on changes are saved.
  function load(doc) {
    planData = doc;
    storedArrived = true;
  }

  // Takes a whole new plan data and saves it. Refused before the stored data arrived.
  function replace(doc, now) {
    if (!storedArrived) return false;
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
    save(now);
    return true;
  }

  function setSettings(set, now) {
    return replace(Object.assign({}, planData, { set: set }), now);
  }

  // ---- saving ----------------------------------------------------------------

  function save(now) {
    clearTimeout(saveTimer);
    saveTimer = 0;
    // Until the stored data is here the page holds the blank document; sending
    // it would replace the user's plans.
    if (!storedArrived) return;
    if (now) send();
    else saveTimer = setTimeout(send, SAVE_DELAY);
  }

  function send() {
    saveTimer = 0;
    return Base.api("/api/data", planData).catch(function (e) {
      // The server's own answer to a failed write already says so.
      var msg = e.message === SAVE_FAILED ? SAVE_FAILED : SAVE_FAILED + ": " + e.message;
      Base.toast(msg, null, true);
    });
  }

  // A save still waiting when the window closes is sent at once. fetch with
  // keepalive outlives the page (sendBeacon cannot carry the token header); a
  // larger document goes as an ordinary request, which the browser usually
  // still delivers.
  function flush() {
    if (!saveTimer) return;
    clearTimeout(saveTimer);
    saveTimer = 0;
    var body = JSON.stringify(planData);
    var small = new TextEncoder().encode(body).length < KEEPALIVE_MAX;
    try {
      fetch("/api/data", { method: "POST", keepalive: small, body: body,
        headers: { "X-Token": TOKEN, "Content-Type": "application/json" } }).catch(function () {});
    } catch (e) { /* the page is going away */ }
  }
  window.addEventListener("pagehide", flush);
  window.addEventListener("beforeunload", flush);
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flush();
  });

  return {
    data: data, plan: plan, arrived: arrived, still: still, isCurrent: isCurrent,
    load: load, replace: replace, update: update, setSettings: setSettings
  };
})();
