// Core.merge: how one window's unsaved changes meet the data another window
// saved meanwhile, the pauses between retries of a failed save, and the
// comparison of plans by content. Pure functions over plain records.
var Core = (function (Core) {
  "use strict";

  var OTHER_TAIL = " - מחלון אחר";
  var NAME_MAX = 60;
  var PAUSES = [1000, 2000, 4000, 8000, 15000, 30000];

  function has(o, k) { return Object.prototype.hasOwnProperty.call(o, k); }

  // Two records hold the same content.
  function same(a, b) {
    return a === b || JSON.stringify(a) === JSON.stringify(b);
  }

  function copy(o, changes) {
    var out = {}, k;
    for (k in o) if (has(o, k)) out[k] = o[k];
    for (k in changes) if (has(changes, k)) out[k] = changes[k];
    return out;
  }

  // The version of a plan saved by another window while this one changed it
  // too: a plan of its own, its name marked.
  function marked(p, id) {
    var name = String(p.name || "").slice(0, NAME_MAX - OTHER_TAIL.length) + OTHER_TAIL;
    return copy(p, { id: id, name: name });
  }

  // The bank changed here and elsewhere: entry by entry (Core.bank.merge).
  function bankMerged(local, stored, baseIds) {
    if (!stored) return local;
    if (!local) return stored;
    return Core.bank && Core.bank.merge ? Core.bank.merge(local, stored, baseIds || {}) : local;
  }

  // local: this window's data; stored: the data as stored now (normalised);
  // now: id → the stored text of each stored plan (its JSON as the server
  // holds it); base: id → that text as this window last knew it; changes:
  // { plans: id → true for plans changed here and not yet stored, deleted:
  // id → true for deletes not yet stored, set: the settings changed here,
  // bank: the bank changed here, bankBase: id → true for the bank's entries
  // as this window last knew them }.
  // Plans are compared by their stored texts, since normalising a plan the
  // server holds without some member fills it anew each time. A plan changed
  // only in the other window is taken as stored; a plan changed in both is
  // kept twice, ours under its id and the stored one marked under a new id;
  // a plan deleted elsewhere goes unless it changed here; a delete here of a
  // plan changed elsewhere is dropped. Plans new from elsewhere come first.
  // Gives { doc, changes, copies: [ids of marked copies], taken: [ids whose
  // stored version replaced ours or came new] }.
  function merge(local, stored, now, base, changes, newId) {
    var make = newId || Core.uid;
    var byId = {}, localIds = {}, out = [], copies = [], taken = [];
    var next = { plans: {}, deleted: {}, set: !!changes.set, bank: !!changes.bank };
    stored.students.forEach(function (s) { byId[s.id] = s; });
    var moved = function (id) { return !has(base, id) || now[id] !== base[id]; };
    local.students.forEach(function (p) {
      localIds[p.id] = true;
      var there = has(byId, p.id) ? byId[p.id] : null;
      if (has(changes.plans, p.id)) {
        out.push(p);
        next.plans[p.id] = true;
        if (there && moved(p.id) && now[p.id] !== JSON.stringify(p)) {
          var c = marked(there, make());
          out.push(c);
          next.plans[c.id] = true;
          copies.push(c.id);
        }
      } else if (there) {
        if (moved(p.id)) { taken.push(p.id); out.push(there); } else out.push(p);
      }
    });
    var fresh = stored.students.filter(function (s) {
      if (has(localIds, s.id)) return false;
      if (!has(changes.deleted, s.id)) return true;
      if (moved(s.id)) return true;   // changed elsewhere: kept
      next.deleted[s.id] = true;
      return false;
    });
    var students = fresh.concat(out);
    var cur = local.cur;
    if (!students.some(function (s) { return s.id === cur; })) cur = students.length ? students[0].id : "";
    var doc = { v: 1, students: students, cur: cur, set: changes.set ? local.set : stored.set,
      bank: changes.bank ? bankMerged(local.bank, stored.bank, changes.bankBase) : stored.bank };
    return { doc: doc, changes: next, copies: copies, taken: taken.concat(fresh.map(function (s) { return s.id; })) };
  }

  // The pause before retry number n (1 for the first) of a failed save.
  function pause(n) {
    return PAUSES[Math.max(0, Math.min(PAUSES.length - 1, n - 1))];
  }

  Core.merge = { merge: merge, pause: pause, same: same, marked: marked, OTHER_TAIL: OTHER_TAIL };
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
