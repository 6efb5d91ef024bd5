// Core: the plan data model (record builders and the normaliser) and the
// formulation of plan texts (gendered templates, tidy notes, baseline, goal,
// objectives and working methods). Pure functions over plain records; never
// touches the DOM. The rules that change a plan (plan.js), a plan's content for
// output (content.js), the layouts and the Word model are added by later files.
var Core = (function (LIB) {
  "use strict";

  // ---------------------------------------------------------------- helpers

  function isObj(v) {
    return v !== null && typeof v === "object" && !Array.isArray(v);
  }

  function has(o, k) {
    return o != null && Object.prototype.hasOwnProperty.call(o, k);
  }

  // Text rule of every record field: non-strings become "", long strings are
  // cut to `n` UTF-16 code units.
  function str(v, n) {
    if (typeof v !== "string") return "";
    return v.length > n ? v.slice(0, n) : v;
  }

  // Number conversion as the page script does it (numeric strings count),
  // but never throwing on exotic objects.
  function num(v) {
    if (typeof v === "number") return v;
    if (v === undefined) return NaN;
    try {
      return Number(v);
    } catch (e) {
      return NaN;
    }
  }

  function uid() {
    return Date.now().toString(36) + Math.random().toString(36).slice(2, 8);
  }

  function two(n) {
    return n < 10 ? "0" + n : "" + n;
  }

  function ymd(d) {
    var t = d && typeof d.getTime === "function" && !isNaN(d.getTime()) ? d : new Date();
    return t.getFullYear() + "-" + two(t.getMonth() + 1) + "-" + two(t.getDate());
  }

  var YMD_RE = /^(\d{4})-(\d{2})-(\d{2})$/;
  function dmy(s) {
    if (s == null) return "";
    s = String(s);
    var m = YMD_RE.exec(s);
    return m ? m[3] + "." + m[2] + "." + m[1] : s;
  }

  var ESC = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };
  var ESC_RE = /[&<>"']/g;
  function escOne(c) {
    return ESC[c];
  }
  function esc(v) {
    if (v == null) return "";
    var s = String(v);
    ESC_RE.lastIndex = 0;
    return ESC_RE.test(s) ? s.replace(ESC_RE, escOne) : s;
  }

  function byId(list, id) {
    if (!Array.isArray(list)) return null;
    for (var i = 0; i < list.length; i++) {
      var r = list[i];
      if (r && r.id === id) return r;
    }
    return null;
  }

  function dom(id) {
    return byId(LIB.DOMAINS, id);
  }

  // The role entry for a key; an unknown key is read as the default role
  // `tm`, as the staff builder does. Null only when the library has no roles.
  function findRole(k) {
    var R = LIB.ROLES;
    for (var i = 0; i < R.length; i++) if (R[i].k === k) return R[i];
    return null;
  }
  function role(k) {
    return findRole(k) || findRole("tm");
  }

  function sname(s) {
    if (!s) return "";
    var label = s.label == null ? "" : String(s.label);
    return s.name ? label + " (" + s.name + ")" : label;
  }

  var GRADES = [
    "א׳", "ב׳", "ג׳", "ד׳", "ה׳", "ו׳",
    "ז׳", "ח׳", "ט׳", "י׳", "י״א", "י״ב"
  ];

  // ------------------------------------------------------- record builders

  var EMPTY_DOMAIN = { id: "", n: "", ic: "", str: [], dif: [], goals: [], obj: [], meth: {} };

  // The domain an area is read against: its own, else "read".
  function areaDom(d) {
    return dom(d) || dom("read") || EMPTY_DOMAIN;
  }

  // Marked indexes: numbers in [0, len), first 30 kept, duplicates allowed.
  function idxList(v, len) {
    var out = [];
    if (!Array.isArray(v)) return out;
    for (var i = 0; i < v.length && out.length < 30; i++) {
      var x = v[i];
      if (typeof x === "number" && x >= 0 && x < len) out.push(x);
    }
    return out;
  }

  function staff(v) {
    var o = isObj(v) ? v : {};
    var r = findRole(o.role) || findRole("tm");
    var k = r ? r.k : "tm";
    return {
      id: str(o.id, 40) || uid(),
      role: k,
      label: str(o.label, 60) || (r ? str(r.n, 60) : ""),
      name: str(o.name, 60)
    };
  }

  function meth(v) {
    var out = {};
    if (!isObj(v)) return out;
    var keys = Object.keys(v);
    var n = keys.length < 20 ? keys.length : 20;
    for (var i = 0; i < n; i++) {
      var k = keys[i], x = v[k];
      if (typeof x !== "string") continue;
      if (k.length > 40) k = k.slice(0, 40);
      out[k] = x.length > 1500 ? x.slice(0, 1500) : x;
    }
    return out;
  }

  function obj(v) {
    var o = isObj(v) ? v : {};
    return {
      id: str(o.id, 40) || uid(),
      lib: str(o.lib, 10),
      t: str(o.t, 600),
      m: str(o.m, 200),
      when: str(o.when, 60),
      meth: meth(o.meth),
      // the year's progress on the objective
      status: status(o.status),
      log: logList(o.log),
      eval: str(o.eval, 1000)
    };
  }

  // The teacher's own marks of an area: templates written like the library's,
  // at most 10, each at most 300 long; empty ones and repeats dropped.
  var OWN_MAX = 10, OWN_LEN = 300;
  function ownList(v) {
    var out = [];
    if (!Array.isArray(v)) return out;
    for (var i = 0; i < v.length && out.length < OWN_MAX; i++) {
      var t = str(v[i], OWN_LEN);
      if (t.trim() && out.indexOf(t) < 0) out.push(t);
    }
    return out;
  }

  function area(v) {
    var o = isObj(v) ? v : {};
    var D = dom(o.d);
    var d = D ? D.id : "read";
    if (!D) D = dom("read") || EMPTY_DOMAIN;
    var gi = num(o.goalI);
    if (!gi) gi = 0; // NaN and 0
    var gmax = D.goals.length - 1;
    if (gi > gmax) gi = gmax;
    if (gi < 0) gi = 0;
    var objs = [];
    if (Array.isArray(o.objs)) {
      var n = o.objs.length < 12 ? o.objs.length : 12;
      for (var i = 0; i < n; i++) objs.push(obj(o.objs[i]));
    }
    return {
      id: str(o.id, 40) || uid(),
      d: d,
      str: idxList(o.str, D.str.length),
      dif: idxList(o.dif, D.dif.length),
      // her own marks, said after the library's
      ostr: ownList(o.ostr),
      odif: ownList(o.odif),
      raw: str(o.raw, 3000),
      base: str(o.base, 4000),
      baseAuto: o.baseAuto !== false,
      goalI: gi,
      goal: str(o.goal, 1200),
      goalAuto: o.goalAuto !== false,
      objs: objs,
      // the year-end summary of the area
      summary: str(o.summary, 2000)
    };
  }

  function defaultStaff() {
    return [staff({ role: "tm" }), staff({ role: "mc" }), staff({ role: "hr" })];
  }

  // ------------------------------------------------- the official details

  // A date field that must be year-month-day text, else empty.
  function ymdText(v) {
    return typeof v === "string" && YMD_RE.test(v) ? v : "";
  }

  // The identity number as typed, without blanks and hyphens, at most 9.
  function idn(v) {
    return str(typeof v === "string" ? v.replace(/[\s\-\u2010-\u2015]/g, "") : v, 9);
  }

  // The identity number's state: "" (none), "chars" (not only digits) or
  // "digit" (a wrong check digit), else "ok". A shorter number is padded
  // with zeros in front to nine digits; every second digit counts twice and
  // a two-digit product counts as the sum of its digits; the total must be a
  // multiple of ten.
  function idCheck(v) {
    var t = idn(v);
    if (!t) return "";
    if (!/^[0-9]+$/.test(t)) return "chars";
    while (t.length < 9) t = "0" + t;
    var sum = 0;
    for (var i = 0; i < 9; i++) {
      var d = (t.charCodeAt(i) - 48) * (i % 2 ? 2 : 1);
      sum += d > 9 ? d - 9 : d;
    }
    return sum % 10 === 0 ? "ok" : "digit";
  }

  // Weekly support hours: a number from 0.5 to 40 in halves, written with a
  // point; anything else is empty.
  function hours(v) {
    var t = typeof v === "number" ? String(v) : typeof v === "string" ? v.trim().replace(",", ".") : "";
    if (!/^[0-9]{1,2}(\.[05])?$/.test(t)) return "";
    var n = Number(t);
    return n > 0 && n <= 40 ? String(n) : "";
  }

  // The kinds of committee that decide a pupil's support.
  var CMTE = { place: "ועדת השמה", elig: "ועדת זכאות ואפיון" };
  function cmte(v) {
    return typeof v === "string" && has(CMTE, v) ? v : "";
  }

  // ------------------------------------------------- the accommodations

  // The accommodations of a plan, in teaching and in tests: each item a
  // template text (the library's when chosen from LIB.ACC, editable), the
  // library entry it came from, and the subjects it applies to ("" = all).
  var ACC_MAX = 30;
  var ACC_TITLE = "התאמות בדרכי הוראה והיבחנות";
  var ACC_GROUPS = [
    { k: "teach", n: "התאמות בדרכי ההוראה" },
    { k: "test", n: "התאמות בדרכי ההיבחנות" }
  ];

  function accLib(id) {
    return typeof id === "string" && id ? byId(LIB.ACC, id) : null;
  }

  // One item, or null when it says nothing: an empty text without a known
  // library entry. An empty text with one takes the library's text.
  function accItem(v) {
    if (!isObj(v)) return null;
    var L = accLib(v.lib);
    var t = str(v.t, 300);
    if (!t.trim()) {
      if (!L) return null;
      t = str(L.t, 300);
    }
    return {
      id: str(v.id, 40) || uid(),
      g: v.g === "test" ? "test" : "teach",
      lib: L ? L.id : "",
      t: t,
      subj: str(v.subj, 120)
    };
  }

  // The first 30 items that say something; an id already used in the list
  // gets a new one, so that every item can be found by its id.
  function accList(v) {
    var out = [], seen = Object.create(null);
    if (!Array.isArray(v)) return out;
    for (var i = 0; i < v.length && out.length < ACC_MAX; i++) {
      var a = accItem(v[i]);
      if (!a) continue;
      while (has(seen, a.id)) a.id = uid();
      seen[a.id] = true;
      out.push(a);
    }
    return out;
  }

  function student(v) {
    var o = isObj(v) ? v : {};
    var i, n, list;
    var sf;
    if (Array.isArray(o.staff)) {
      sf = [];
      list = o.staff;
      n = list.length < 8 ? list.length : 8;
      for (i = 0; i < n; i++) sf.push(staff(list[i]));
    } else {
      sf = defaultStaff();
    }
    var ar = [];
    if (Array.isArray(o.areas)) {
      list = o.areas;
      n = list.length < 12 ? list.length : 12;
      for (i = 0; i < n; i++) ar.push(area(list[i]));
    }
    var ts = num(o.ts);
    // Zero, NaN and infinities (which JSON cannot carry) take the current time.
    if (!ts || ts === Infinity || ts === -Infinity) ts = Date.now();
    return {
      id: str(o.id, 40) || uid(),
      name: str(o.name, 60),
      g: o.g === "m" ? "m" : "f",
      grade: str(o.grade, 10),
      school: str(o.school, 80),
      year: str(o.year, 30),
      from: str(o.from, 10) || ymd(),
      to: str(o.to, 10),
      date: str(o.date, 10) || ymd(),
      writer: str(o.writer, 80),
      notes: str(o.notes, 2000),
      // The official details: optional, printed only when filled.
      idn: idn(o.idn),
      birth: ymdText(o.birth),
      cmK: cmte(o.cmK),
      cmDate: ymdText(o.cmDate),
      cmDec: str(o.cmDec, 400),
      hours: hours(o.hours),
      meetDate: ymdText(o.meetDate),
      meetWho: str(o.meetWho, 300),
      nextDate: ymdText(o.nextDate),
      // The closing page of the integrative form.
      cNotes: str(o.cNotes, 2000),
      cRecs: str(o.cRecs, 2000),
      // The accommodations in teaching and in tests.
      acc: accList(o.acc),
      staff: sf,
      areas: ar,
      ts: ts,
      // the year of the plan: its review meetings, the plan it was carried from
      reviews: reviewList(o.reviews),
      prev: str(o.prev, 40)
    };
  }

  var LOGO_PNG = "data:image/png;base64,";
  var LOGO_JPG = "data:image/jpeg;base64,";
  function logo(v) {
    if (typeof v !== "string" || v.length >= 700000) return "";
    return v.lastIndexOf(LOGO_PNG, 0) === 0 || v.lastIndexOf(LOGO_JPG, 0) === 0 ? v : "";
  }

  function settings(v) {
    var o = isObj(v) ? v : {};
    return {
      school: str(o.school, 80),
      writer: str(o.writer, 80),
      year: str(o.year, 30),
      wide: o.wide !== false,
      tpl: o.tpl === "int" ? "int" : "std",
      title: str(o.title, 60),
      logo: logo(o.logo),
      // The window's look: "light", "dark", or "" for the system's preference.
      theme: o.theme === "light" || o.theme === "dark" ? o.theme : ""
    };
  }

  // ------------------------------------------------------ the plan's year

  var STATUS = ["notyet", "progress", "partial", "done", "stopped"];
  var STATUS_LABEL = {
    "": "", notyet: "טרם החל", progress: "בתהליך", partial: "הושג חלקית", done: "הושג", stopped: "הופסק"
  };
  var LOG_MAX = 30, REVIEWS_MAX = 6;

  function status(v) {
    return typeof v === "string" && STATUS.indexOf(v) >= 0 ? v : "";
  }

  // A real calendar day written year-month-day.
  var MONTH_DAYS = [31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  function isYmd(v) {
    if (typeof v !== "string" || v.length !== 10 || !YMD_RE.test(v)) return false;
    var mo = +v.slice(5, 7), d = +v.slice(8, 10);
    if (mo < 1 || mo > 12 || d < 1 || d > MONTH_DAYS[mo - 1]) return false;
    if (mo !== 2 || d < 29) return true;
    var y = +v.slice(0, 4);
    return y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0);
  }

  // One progress entry, or null when it has no valid date (it is dropped).
  function logEntry(v) {
    if (!isObj(v) || !isYmd(v.date)) return null;
    var n = v.num;
    return {
      id: str(v.id, 40) || uid(),
      date: v.date,
      value: str(v.value, 60),
      num: typeof n === "number" && isFinite(n) ? n : null,
      note: str(v.note, 300)
    };
  }

  // The first 30 elements are looked at; those with a date are kept, oldest
  // first (entries of one day keep their order).
  function logList(v) {
    var out = [];
    if (!Array.isArray(v)) return out;
    var n = v.length < LOG_MAX ? v.length : LOG_MAX, sorted = true;
    for (var i = 0; i < n; i++) {
      var e = logEntry(v[i]);
      if (!e) continue;
      if (out.length && out[out.length - 1].date > e.date) sorted = false;
      out.push(e);
    }
    if (!sorted) {
      out = out.map(function (e, i) { return [e, i]; }).sort(function (a, b) {
        return a[0].date < b[0].date ? -1 : a[0].date > b[0].date ? 1 : a[1] - b[1];
      }).map(function (p) { return p[0]; });
    }
    return out;
  }

  function review(v) {
    var o = isObj(v) ? v : {};
    return {
      id: str(o.id, 40) || uid(),
      kind: o.kind === "end" ? "end" : "mid",
      date: isYmd(o.date) ? o.date : "",
      people: str(o.people, 300),
      parents: o.parents === true,
      summary: str(o.summary, 3000),
      decisions: str(o.decisions, 3000)
    };
  }

  function reviewList(v) {
    var out = [];
    if (!Array.isArray(v)) return out;
    var n = v.length < REVIEWS_MAX ? v.length : REVIEWS_MAX;
    for (var i = 0; i < n; i++) out.push(review(v[i]));
    return out;
  }

  // The first number written in a text: digits with an optional decimal point
  // or comma ("42 מילים בדקה" gives 42, "2,5 דקות" gives 2.5); null when none.
  var NUM_RE = /\d+(?:[.,]\d+)?/;
  function numIn(t) {
    if (typeof t !== "string") return null;
    var m = NUM_RE.exec(t);
    return m ? parseFloat(m[0].replace(",", ".")) : null;
  }

  // The number an objective aims at: the first number of its measure. "ב-90%
  // דיוק" aims at 90, "4 מתוך 5 תרגילים" at 4 (its entries are written "3 מתוך
  // 5" and hold 3). Null for a measure without a number.
  function target(m) {
    return numIn(m);
  }

  // How many of the objectives are reached, of those still worked on (a
  // stopped objective counts in neither). Takes an area or a whole plan.
  function reached(x) {
    var done = 0, all = 0;
    var areas = x && Array.isArray(x.areas) ? x.areas : x ? [x] : [];
    for (var i = 0; i < areas.length; i++) {
      var objs = areas[i] && Array.isArray(areas[i].objs) ? areas[i].objs : [];
      for (var j = 0; j < objs.length; j++) {
        var st = objs[j] && objs[j].status;
        if (st === "stopped") continue;
        all++;
        if (st === "done") done++;
      }
    }
    return { done: done, all: all };
  }

  // Hebrew years in letters. Final letters count as their ordinary forms; a
  // year is read only when written as it is written (hundreds, then tens, then
  // units, 15 and 16 as ט״ו and ט״ז), with or without the thousands ה׳ before
  // it and with gershayim, geresh or ASCII quotes or none.
  var GEM = {
    "א": 1, "ב": 2, "ג": 3, "ד": 4, "ה": 5, "ו": 6, "ז": 7, "ח": 8, "ט": 9,
    "י": 10, "כ": 20, "ך": 20, "ל": 30, "מ": 40, "ם": 40, "נ": 50, "ן": 50, "ס": 60, "ע": 70,
    "פ": 80, "ף": 80, "צ": 90, "ץ": 90, "ק": 100, "ר": 200, "ש": 300, "ת": 400
  };
  var UNITS = ["", "א", "ב", "ג", "ד", "ה", "ו", "ז", "ח", "ט"];
  var TENS = ["", "י", "כ", "ל", "מ", "נ", "ס", "ע", "פ", "צ"];
  var HUNDREDS = ["", "ק", "ר", "ש"];
  var FINAL_OF = { "כ": "ך", "מ": "ם", "נ": "ן", "פ": "ף", "צ": "ץ" };
  var YEAR_RE = /^(ה['\u05F3]\s*)?([\u05D0-\u05EA]+)(?:["\u05F4']([\u05D0-\u05EA]))?['\u05F3]?$/;

  // 1..999 in letters, without punctuation.
  function yearLetters(n) {
    var t = "";
    while (n >= 400) { t += "ת"; n -= 400; }
    t += HUNDREDS[Math.floor(n / 100)];
    n %= 100;
    if (n === 15) return t + "טו";
    if (n === 16) return t + "טז";
    return t + TENS[Math.floor(n / 10)] + UNITS[n % 10];
  }

  // Letters with gershayim before the last one (a final form there), or a
  // geresh after a single letter.
  function yearWritten(n) {
    var t = yearLetters(n);
    var last = t.charAt(t.length - 1);
    if (FINAL_OF[last]) last = FINAL_OF[last];
    return t.length === 1 ? last + "\u05F3" : t.slice(0, -1) + "\u05F4" + last;
  }

  function unfinal(t) {
    return t.replace(/[ךםןףץ]/g, function (c) {
      for (var k in FINAL_OF) if (FINAL_OF[k] === c) return k;
      return c;
    });
  }

  // The number of a year written in letters (5787 is read as 787), or 0.
  function yearNumber(t) {
    if (typeof t !== "string") return 0;
    var m = YEAR_RE.exec(t.trim());
    if (!m) return 0;
    var letters = m[2] + (m[3] || ""), n = 0;
    for (var i = 0; i < letters.length; i++) n += GEM[letters.charAt(i)];
    if (n < 1 || n > 999) return 0;
    return unfinal(letters) === yearLetters(n) ? n : 0;
  }

  // The school year after the written one: "תשפ״ז" gives "תשפ״ח", "תשפ״ט"
  // gives "תש״ץ". A thousands prefix stays. "" for a year it cannot read.
  function nextYearText(t) {
    var n = yearNumber(t);
    if (!n || n >= 999) return "";
    var m = YEAR_RE.exec(t.trim());
    return (m[1] ? "ה\u05F3" : "") + yearWritten(n + 1);
  }

  // Days as whole numbers, for the arithmetic of the period.
  function dayNo(s) {
    var m = YMD_RE.exec(s);
    return Date.UTC(+m[1], +m[2] - 1, +m[3]) / 86400000;
  }
  function dayText(n) {
    var d = new Date(n * 86400000);
    return d.getUTCFullYear() + "-" + two(d.getUTCMonth() + 1) + "-" + two(d.getUTCDate());
  }

  // A review kind is held when a meeting of that kind took place (its date is
  // today or before, or it has no date but something was written in it); a
  // meeting of the kind set for a later day is the due date.
  function heldOrSet(s, kind, today) {
    var set = "";
    var rs = Array.isArray(s.reviews) ? s.reviews : [];
    for (var i = 0; i < rs.length; i++) {
      var r = rs[i];
      if (!r || r.kind !== kind) continue;
      if (isYmd(r.date)) {
        if (r.date <= today) return { held: true };
        if (!set || r.date < set) set = r.date;
      } else if ((r.summary && r.summary.trim()) || (r.decisions && r.decisions.trim())) {
        return { held: true };
      }
    }
    return { held: false, set: set };
  }

  // The next review a plan waits for: the mid-year meeting at the middle of
  // its period, the year-end meeting at its end (without an end date, the
  // 30th of June after the start). A meeting recorded for a later day moves
  // the date to that day. Once the period's end has passed, a missing mid-year
  // meeting gives way to the year-end one. Null when the year-end meeting is
  // held or the start date cannot be read.
  function dueReview(s, today) {
    if (!s || !isYmd(s.from) || !isYmd(today)) return null;
    var from = dayNo(s.from), end;
    if (isYmd(s.to) && s.to > s.from) end = dayNo(s.to);
    else {
      var y = +s.from.slice(0, 4) + (s.from.slice(5) > "06-30" ? 1 : 0);
      end = dayNo(y + "-06-30");
      if (end <= from) return null;
    }
    var endR = heldOrSet(s, "end", today);
    if (endR.held) return null;
    var endDate = endR.set || dayText(end);
    var mid = heldOrSet(s, "mid", today);
    if (!mid.held && dayText(end) >= today) {
      var midDate = mid.set || dayText(from + Math.floor((end - from) / 2));
      return { kind: "mid", date: midDate, overdue: midDate < today };
    }
    return { kind: "end", date: endDate, overdue: endDate < today };
  }

  // ------------------------------------------------- the teacher's bank

  // Her own wordings, kept as templates beside the plans. Kinds and the
  // longest template text of each; at most BANK_MAX entries, and no more
  // than BANK_LOOK elements of a stored list are looked at.
  var BANK_KINDS = ["str", "dif", "goal", "obj", "meth"];
  var BANK_LEN = { str: 300, dif: 300, goal: 1200, obj: 600, meth: 1500 };
  var BANK_MAX = 1000, BANK_LOOK = 10000;

  // A template cut to n, never inside an alternative or a field: a cut that
  // leaves a "[" or "{" open goes back to before it.
  function tplText(v, n) {
    var t = typeof v === "string" ? v.trim() : "";
    if (t.length <= n) return t;
    t = t.slice(0, n);
    var a = t.lastIndexOf("["), b = t.lastIndexOf("{");
    if (a > t.lastIndexOf("]")) t = t.slice(0, a);
    if (b > t.lastIndexOf("}")) t = t.slice(0, b);
    return t.trim();
  }

  function bankWs(t) {
    return t.replace(/\s+/g, " ").trim();
  }

  // The text that makes two entries one: kind, domain, role, and the texts
  // with whitespace runs collapsed.
  function bankKey(e) {
    return [e.k, e.d, e.r, bankWs(e.t), bankWs(e.m)].join("\u0001");
  }

  // One entry in its normal form, or null when it is dropped (an unknown
  // kind, or no text).
  function bankEntry(v) {
    if (!isObj(v)) return null;
    var k = typeof v.k === "string" && BANK_KINDS.indexOf(v.k) >= 0 ? v.k : "";
    if (!k) return null;
    var t = tplText(v.t, BANK_LEN[k]);
    if (!t) return null;
    var D = typeof v.d === "string" && v.d ? dom(v.d) : null;
    var R = k === "meth" && typeof v.r === "string" && v.r ? findRole(v.r) : null;
    var ts = v.ts;
    return {
      id: str(v.id, 40) || uid(),
      k: k,
      d: D ? D.id : "",
      r: R ? R.k : "",
      t: t,
      m: k === "obj" ? tplText(v.m, 200) : "",
      ts: typeof ts === "number" && isFinite(ts) && ts > 0 ? ts : 0
    };
  }

  // The bank: { items }. Entries one by key keep the first; an id already
  // taken gets a new one.
  function bankNorm(v) {
    var items = [];
    var list = isObj(v) && Array.isArray(v.items) ? v.items : [];
    var n = list.length < BANK_LOOK ? list.length : BANK_LOOK;
    var keys = Object.create(null), ids = Object.create(null);
    for (var i = 0; i < n && items.length < BANK_MAX; i++) {
      var e = bankEntry(list[i]);
      if (!e) continue;
      var key = bankKey(e);
      if (keys[key]) continue;
      while (ids[e.id]) e.id = uid();
      keys[key] = true;
      ids[e.id] = true;
      items.push(e);
    }
    return { items: items };
  }

  function normalize(v) {
    var o = isObj(v) ? v : {};
    var st = [];
    if (Array.isArray(o.students)) {
      var list = o.students;
      var n = list.length < 500 ? list.length : 500;
      for (var i = 0; i < n; i++) st.push(student(list[i]));
    }
    var cur = str(o.cur, 40);
    if (!byId(st, cur)) cur = st.length ? st[0].id : "";
    return { v: 1, students: st, cur: cur, set: settings(o.set), bank: bankNorm(o.bank) };
  }

  function blank() {
    return normalize({});
  }

  // ------------------------------------------------------------ formulation

  var HEB = "\\u0591-\\u05C7\\u05D0-\\u05EA\\u05F0-\\u05F2"; // letters and points
  var Q = "[\"״]"; // ASCII double quote or gershayim

  function isMasc(s) {
    return !!s && s.g === "m";
  }
  function pupil(s) {
    return isMasc(s) ? "התלמיד" : "התלמידה";
  }
  function pronoun(s) {
    return isMasc(s) ? "הוא" : "היא";
  }
  function subject(s) {
    return (s && first(s.name)) || pupil(s);
  }

  function first(name) {
    if (name == null) return "";
    var t = String(name).trim();
    if (!t) return "";
    return t.split(/\s+/)[0];
  }

  var ALT_RE = /\[([^|\]]*)\|([^\]]*)\]/g;
  var F_NAME = "{שם}"; // {שם}
  var F_GRADE = "{כיתה}"; // {כיתה}
  var NAME_BKL_RE = new RegExp("(?<![" + HEB + "])([ושהבכלמ]{0,2}[בכל])\\{שם\\}", "g");

  function g(t, s) {
    if (t == null) return "";
    t = String(t);
    if (t.indexOf("[") >= 0) {
      var m = isMasc(s);
      t = t.replace(ALT_RE, function (_, a, b) { return m ? a : b; });
    }
    if (t.indexOf("{") >= 0) {
      if (t.indexOf(F_NAME) >= 0) {
        var nm = subject(s);
        // Without a name, a ב, כ or ל before the field takes the place of the
        // article: "לתלמידה", "ובתלמיד"; ו, ש and מ keep it ("שהתלמידה").
        if (nm.charAt(0) === "ה" && !(s && first(s.name))) {
          t = t.replace(NAME_BKL_RE, function (_, p) { return p + nm.slice(1); });
        }
        t = t.split(F_NAME).join(nm);
      }
      if (t.indexOf(F_GRADE) >= 0) t = t.split(F_GRADE).join(s && s.grade ? String(s.grade) : "");
    }
    return t;
  }

  function list(a) {
    var p = [];
    if (Array.isArray(a)) for (var i = 0; i < a.length; i++) if (a[i]) p.push(String(a[i]));
    if (p.length < 2) return p.length ? p[0] : "";
    var last = p.pop();
    if (last.charAt(0) === "ו") last = last.slice(1);
    return p.join(", ") + " ו" + last;
  }

  // Abbreviations written out in raw notes, applied in order. וכו is matched
  // as a word of its own, so words such as וכולם or מתוכו stay as written.
  var ABBR = [
    [new RegExp("בע" + Q + "פ", "g"), "בעל פה"],
    [new RegExp("ע" + Q + "י", "g"), "על ידי"],
    [new RegExp("בד" + Q + "כ", "g"), "בדרך כלל"],
    [new RegExp("(?<![" + HEB + "])וכו(?:['׳]|(?![" + HEB + "]))", "g"), "וכדומה"],
    [new RegExp("כ" + Q + "כ", "g"), "כל כך"],
    [new RegExp("ז" + Q + "א", "g"), "זאת אומרת"],
    [new RegExp("ת" + Q + "ב", "g"), "תשובות"],
    [new RegExp("אצ" + Q + "ל", "g"), "אין צורך לומר"],
    [new RegExp("בס" + Q + "ה", "g"), "בסך הכול"]
  ];

  // Mentions of the pupil: התלמיד/ה, התלמיד(ה), התלמידה, התלמיד, as whole
  // words that may carry prefix letters (ו, ש, ה, ב, כ, ל, מ and their
  // combinations such as כש); plurals such as התלמידים are left alone.
  var PUPIL_RE = new RegExp(
    "(?<![" + HEB + "])([ושהבכלמ]{0,3})" +
      "התלמיד(?:\\s*/\\s*ה|\\(ה\\)|ה)?(?![" + HEB + "])",
    "g"
  );

  // Slash forms a teacher writes for both genders at once: "אובחן/ה",
  // "כותב/ת", "עצמו/ה", "הופנה/תה", "הוא/היא". The stem must have two letters
  // at least, so letter pairs such as ב/כ or ט/ת stay as written.
  var SLASH_RE = new RegExp(
    "(?<![" + HEB + "])([" + HEB + "]{2,})\\s*/\\s*(ית|תה|ה|ת)(?![" + HEB + "])", "g");
  var PRON_RE = new RegExp(
    "(?<![" + HEB + "])(?:הוא\\s*/\\s*היא|היא\\s*/\\s*הוא)(?![" + HEB + "])", "g");
  var FINAL_FORM = { "ן": "נ", "ם": "מ", "ך": "כ", "ף": "פ", "ץ": "צ" };

  function feminine(stem, end) {
    var last = stem.charAt(stem.length - 1);
    if (end === "ה" && last === "ו") return stem.slice(0, -1) + "ה"; // עצמו/ה, שלו/ה
    if (end === "ה" && last === "ה") return stem; // מתקשה/ה
    if ((end === "ית" || end === "תה") && last === "ה") return stem.slice(0, -1) + end; // נהנה/ית, הופנה/תה
    if (FINAL_FORM[last]) stem = stem.slice(0, -1) + FINAL_FORM[last]; // אובחן/ה
    return stem + end;
  }

  function slashForms(t, s) {
    var m = isMasc(s);
    t = t.replace(PRON_RE, pronoun(s));
    return t.replace(SLASH_RE, function (_, stem, end) { return m ? stem : feminine(stem, end); });
  }

  // Cuts: line breaks, bullets, middle dots, semicolons, and list markers
  // (-, –, *, or digits with "." or ")") standing at a start or after
  // whitespace and followed by whitespace. The whitespace after a marker is
  // taken up to, not including, a line break, which is a cut of its own.
  var CUT_RE = /[\n\u2022\u00B7;]|(?<!\S)(?:[-\u2013*]|(\d+)[.)])(?:[^\S\n]+|(?=\n))/g;

  // A numbered marker counts at the start of a part (only whitespace since
  // the last cut) or when it continues the numbering of the same line
  // (1. … 2. …); otherwise "ציון 85. ועוד" is a sentence end, not a list.
  function cutParts(t) {
    var parts = [], from = 0, prev = -2, m;
    CUT_RE.lastIndex = 0;
    while ((m = CUT_RE.exec(t)) !== null) {
      if (m[1] !== undefined) {
        var n = Number(m[1]);
        if (n !== prev + 1 && t.slice(from, m.index).trim() !== "") continue;
        prev = n;
      } else if (m[0] === "\n") {
        prev = -2;
      }
      parts.push(t.slice(from, m.index));
      from = m.index + m[0].length;
    }
    parts.push(t.slice(from));
    return parts;
  }

  var WS_RE = /\s\s+|[^\S ]/g; // runs of whitespace and lone non-space whitespace
  var SP_MARK_RE = / (?=[,.!?:])/g;
  var LEAD_RE = /^[,.\-\u2013:]+\s*/;
  var END_RE = /[.!?:]$/;

  function tidy(text, s) {
    var t = text == null ? "" : String(text);
    if (t.indexOf("\r") >= 0) t = t.replace(/\r/g, "");
    for (var i = 0; i < ABBR.length; i++) t = t.replace(ABBR[i][0], ABBR[i][1]);
    var w = pupil(s);
    if (t.indexOf("התלמיד") >= 0) t = t.replace(PUPIL_RE, function (_, pre) { return pre + w; });
    if (t.indexOf("/") >= 0) t = slashForms(t, s);
    var parts = cutParts(t), out = [];
    for (var j = 0; j < parts.length; j++) {
      var p = parts[j].replace(WS_RE, " ").replace(SP_MARK_RE, "").trim();
      p = p.replace(LEAD_RE, "");
      if (!p) continue;
      if (!END_RE.test(p)) p += ".";
      out.push(p);
    }
    return out.join(" ");
  }

  // Word starts of a sentence with no subject (44 entries).
  var NV = [
    "מתקש", "אובח", "אבחנ", "מקבל",
    "נמצא", "לומד", "עבר", "הופנ",
    "משתתף", "זקוק", "נעזר", "מגיע",
    "מתמודד", "מטופל", "טופל",
    "מתפקד", "מגלה", "מראה", "מבטא",
    "משתף", "חוזר", "נוטה", "רוכש",
    "שולט", "קורא", "כותב", "מבין",
    "מצליח", "אינ", "בעל", "מרוכז",
    "מתעניינ", "אוהב", "חרד",
    "ביישנ", "שקט", "פעיל",
    "חברותי", "מנומס", "מוכשר",
    "לא\\s", // לא + whitespace
    "יש\\s+(?:לו|לה)", // יש לו / יש לה
    "אין\\s+(?:לו|לה)", // אין לו / אין לה
    "ער[הנ]?\\s" // ער, ערה, ערנ + whitespace
  ];
  var NV_RE = new RegExp("^(?:" + NV.join("|") + ")");

  // Starts of a sentence that already has its subject.
  var NOUN = [
    "האם", "האב", "ההורים", "קיים",
    "בעבר", "בשנה", "בבית", "במשפחה",
    "בכיתה", "לאחרונה"
  ];
  var NOUN_RE = new RegExp("^(?:" + NOUN.join("|") + ")(?=[\\s,]|[.!?]*$)");

  // Starts of a sentence that goes on from the one before it.
  var CONT = [
    "על ידי", "בעזרת", "בעיקר",
    "במיוחד", "אך", "אבל", "למרות",
    "כש", "כאשר", "ולכן", "לכן", "כי"
  ];
  var CONT_RE = new RegExp("^(?:" + CONT.join("|") + ")\\s");

  // Rewrites at the start of a sentence, tried in order; the first match wins.
  var NREP = [
    [/^יש\s+אבחון/, "קיים אבחון"],
    [/^היה\s+/, "בעבר היה "],
    [/^אמא\s+/, "האם "],
    [/^אבא\s+/, "האב "]
  ];

  // Openers by sentence position modulo 6.
  var OPEN = ["", "כמו כן, ", "בנוסף, ", "",
    "יצוין כי ", "עוד עולה כי "];
  // Sentences that begin with one of these words get no opener.
  var NOOPEN_RE = new RegExp(
    "^(?:כמו כן|בנוסף|עם זאת|" +
      "לכן|יצוין|עוד)(?![" + HEB + "])"
  );

  // A sentence is a run of text ending in a run of ".", "!" or "?"; a full
  // stop between two digits (2.5, 1.9.25) belongs to the sentence.
  var SENT_RE = /(?:[^.!?]|(?<=\d)\.(?=\d))+[.!?]+/g;
  var FINAL_RE = /[.!?]+$/;

  function sentences(t) {
    var out = [], m, end = 0;
    SENT_RE.lastIndex = 0;
    while ((m = SENT_RE.exec(t)) !== null) {
      out.push(m[0]);
      end = SENT_RE.lastIndex;
    }
    // Text after the last final mark (a part ending in a colon) is kept as a
    // sentence of its own rather than lost.
    if (end < t.length) out.push(t.slice(end));
    return out;
  }

  function styleNotes(text, s) {
    var t = tidy(text, s);
    if (!t) return "";
    var subj = subject(s), pron = pronoun(s);
    var parts = sentences(t), out = [], given = 0, pos = 0;
    for (var i = 0; i < parts.length; i++) {
      var x = parts[i].trim();
      if (!x) continue;
      if (out.length && CONT_RE.test(x)) {
        out[out.length - 1] = out[out.length - 1].replace(FINAL_RE, "") + ", " + x;
        continue;
      }
      for (var r = 0; r < NREP.length; r++) {
        if (NREP[r][0].test(x)) {
          x = x.replace(NREP[r][0], NREP[r][1]);
          break;
        }
      }
      var bare = NV_RE.test(x);
      var noun = NOUN_RE.test(x);
      if (bare) {
        x = (given ? pron : subj) + " " + x;
        given++;
      }
      if (pos !== 0 && (bare || noun) && !NOOPEN_RE.test(x)) x = OPEN[pos % 6] + x;
      out.push(x);
      pos++;
    }
    return g(out.join(" "), s);
  }

  // A difficulty is a pair: [template, id of the objective it leads to].
  function difT(p) {
    return Array.isArray(p) ? p[0] : undefined;
  }
  function difO(p) {
    return Array.isArray(p) ? p[1] : undefined;
  }

  // The marked phrases in the order of marking: each its template and its
  // filled text.
  function marks(idx, src, map, s) {
    var out = [];
    if (!Array.isArray(idx)) return out;
    for (var i = 0; i < idx.length; i++) {
      var e = src[idx[i]];
      if (e === undefined) continue; // fractional or stray index
      var t = map ? map(e) : e;
      var f = g(t, s);
      if (f) out.push({ t: String(t), f: f });
    }
    return out;
  }

  // The area's own marks, each its template and its filled text.
  function ownMarks(list, s) {
    var out = [];
    if (!Array.isArray(list)) return out;
    for (var i = 0; i < list.length; i++) {
      var f = g(list[i], s).trim().replace(/[.!?]+$/, "");
      if (f) out.push({ t: String(list[i]), f: f });
    }
    return out;
  }

  // A phrase that coordinates a second predicate of its own ("[מעתיק|מעתיקה]
  // מהלוח ו[משמיט|משמיטה] מילים", "ולהמתין", "ולא [בוחן|בוחנת]").
  var CHAIN_RE = /(?:^|\s)ו(?:לא\s)?\[|(?:^|\s)ול[\u05D0-\u05EA]/;
  var INNER_VAV_RE = /\sו[\u05D0-\u05EA]/;

  // "A, B וC", or "A, B וכן C" when `veken`.
  function joinItems(items, veken) {
    var n = items.length;
    if (n < 2) return n ? items[0].f : "";
    var b = items[n - 1].f, last = b.charAt(0) === "ו" ? b.slice(1) : b;
    var head = items.slice(0, -1).map(function (x) { return x.f; }).join(", ");
    return head + (veken ? " וכן " : " ו") + last;
  }

  // Joins phrases as `list` does, but the last one comes after "וכן" when it
  // or the one before it holds a "ו" of its own, or when the two are of
  // different kinds (a part with ב after one with ל), so that no chain of "ו"
  // runs through the sentence. Gives the text and whether it ends in a "ו" of
  // its own.
  function joinRests(r) {
    var n = r.length;
    if (n === 1) return { f: r[0].f, chain: r[0].chain };
    var veken = r[n - 1].chain || r[n - 2].chain || r[n - 1].c !== r[n - 2].c;
    return { f: joinItems(r, veken), chain: !veken || r[n - 1].chain };
  }

  // Phrases that open with the same word that agrees with the pupil say it
  // once, in the place of the first of them: "מתקשה בקריאה, בכתיבה ובחשבון".
  // Only parts that go on with ב or ל share the word, those of one kind next
  // to each other ("מתקשה להתחיל משימה וכן במעברים"). A phrase with a second
  // predicate of its own goes last, so that no later part reads as that
  // predicate's object; one such phrase per word.
  function joinMarks(list0) {
    var groups = [], byWord = {};
    for (var i = 0; i < list0.length; i++) {
      var x = list0[i], sp = x.f.indexOf(" ");
      var rest = sp > 0 ? x.f.slice(sp + 1) : "", c = rest.charAt(0);
      var w = x.t.charAt(0) === "[" && (c === "ב" || c === "ל") ? x.f.slice(0, sp) : "";
      var chain = CHAIN_RE.test(x.t);
      var grp = w && has(byWord, w) ? byWord[w] : null;
      if (grp && chain && grp.last) grp = null; // a second such phrase stands alone
      if (!grp) {
        grp = { w: w, first: { f: x.f, chain: chain }, kinds: [], by: {}, last: null, n: 0 };
        groups.push(grp);
        if (w && !has(byWord, w)) byWord[w] = grp;
      }
      if (!w) continue;
      var r = { f: rest, c: c, chain: chain || INNER_VAV_RE.test(rest) };
      grp.n++;
      if (chain) grp.last = r;
      else {
        if (!has(grp.by, c)) { grp.by[c] = []; grp.kinds.push(c); }
        grp.by[c].push(r);
      }
    }
    var out = groups.map(function (gr) {
      if (gr.n < 2) return gr.first;
      var rests = [];
      for (var k = 0; k < gr.kinds.length; k++) rests = rests.concat(gr.by[gr.kinds[k]]);
      if (gr.last) rests.push(gr.last);
      var j = joinRests(rests);
      return { f: gr.w + " " + j.f, chain: j.chain };
    });
    return out.length < 2 ? (out.length ? out[0].f : "") :
      joinItems(out, out[out.length - 1].chain || out[out.length - 2].chain);
  }

  function baseline(a, s) {
    a = a || {};
    var D = areaDom(a.d);
    var subj = subject(s);
    var st = joinMarks(marks(a.str, D.str, null, s).concat(ownMarks(a.ostr, s)));
    var df = joinMarks(marks(a.dif, D.dif, difT, s).concat(ownMarks(a.odif, s)));
    var out = [];
    if (st) out.push(subj + " " + st + ".");
    if (df) out.push(st ? "עם זאת, " + pronoun(s) + " " + df + "." : subj + " " + df + ".");
    var notes = tidy(a.raw, s);
    if (notes) out.push(out.length ? "בנוסף: " + notes : notes);
    return out.join(" ");
  }

  // A measured blank: two underscores that the teacher replaces by a number.
  // The editor highlights every match until it is filled.
  var BLANK = "__";
  var BLANK_RE = /(?<!_)__(?!_)/g;
  function blanks(t) {
    if (typeof t !== "string" || t.indexOf(BLANK) < 0) return 0;
    var m = t.match(BLANK_RE);
    return m ? m.length : 0;
  }

  function goalText(a, s) {
    a = a || {};
    var t = areaDom(a.d).goals[a.goalI];
    return t === undefined ? "" : g(t, s);
  }

  function baseOf(a, s) {
    return a && a.baseAuto === false && a.base ? a.base : baseline(a, s);
  }

  function goalOf(a, s) {
    return a && a.goalAuto === false && a.goal ? a.goal : goalText(a, s);
  }

  function pool(map, k) {
    return has(map, k) && Array.isArray(map[k]) ? map[k] : null;
  }

  // The working method of one staff member for one objective at position i.
  // The objective's own method for the member's role comes first (`tm` for the
  // teacher, `meth[role]` for the others). Without one, the pool (the domain's
  // own list for the role, else the generic one) is read in rotation from
  // position i, skipping the texts in `used` (the member's methods in the
  // area's other objectives); when every text of the pool is used the member
  // gets the empty string rather than a repeat.
  function methFor(member, lo, i, D, s, used) {
    var k = member && member.role;
    var own = lo ? (k === "tm" ? lo.tm : has(lo.meth, k) ? lo.meth[k] : "") : "";
    if (own) return g(own, s);
    var p = k === "tm" ? null : pool(D && D.meth, k);
    if (!p || !p.length) p = pool(LIB.GEN, k) || [];
    for (var n = 0; n < p.length; n++) {
      var t = g(p[(i + n) % p.length], s);
      if (!used || used.indexOf(t) < 0) return t;
    }
    return "";
  }

  // The texts a member already has in the given objectives, but the one at `skip`.
  function usedBy(objs, id, skip) {
    var out = [];
    for (var i = 0; i < objs.length; i++) {
      var o = objs[i];
      if (i === skip || !o || !isObj(o.meth)) continue;
      var t = o.meth[id];
      if (typeof t === "string" && t) out.push(t);
    }
    return out;
  }

  function periodMonths(s) {
    return s && s.to ? dmy(s.to) : "בעוד 3 חודשים";
  }

  function makeObj(lo, i, D, s, when, before) {
    var m = {};
    var sf = s && Array.isArray(s.staff) ? s.staff : [];
    for (var j = 0; j < sf.length; j++) {
      if (sf[j]) m[sf[j].id] = methFor(sf[j], lo, i, D, s, usedBy(before, sf[j].id, -1));
    }
    return obj({
      id: uid(),
      lib: lo ? lo.id : "",
      t: lo ? g(lo.t, s) : "",
      m: lo ? g(lo.m, s) : "",
      when: when,
      meth: m
    });
  }

  // An objective is pointless when the area marks one of its `moot` strengths.
  function moot(lo, a) {
    if (!lo || !Array.isArray(lo.moot) || !Array.isArray(a.str)) return false;
    for (var i = 0; i < lo.moot.length; i++) if (a.str.indexOf(lo.moot[i]) >= 0) return true;
    return false;
  }

  function autoObjs(a, s) {
    a = a || {};
    var D = areaDom(a.d);
    var ids = [];
    var take = function (id) {
      var lo = byId(D.obj, id);
      if (lo && ids.indexOf(id) < 0 && !moot(lo, a)) ids.push(id);
    };
    var dif = Array.isArray(a.dif) ? a.dif : [];
    for (var i = 0; i < dif.length; i++) {
      var p = D.dif[dif[i]];
      if (p === undefined) continue; // an index that names no difficulty
      take(difO(p));
    }
    for (var j = 0; ids.length < 3 && j < D.obj.length; j++) take(D.obj[j].id);
    if (ids.length > 6) ids.length = 6;
    var when = periodMonths(s);
    var out = [];
    for (var k = 0; k < ids.length; k++) out.push(makeObj(byId(D.obj, ids[k]), k, D, s, when, out));
    return out;
  }

  function libObj(a, id, s) {
    a = a || {};
    var D = areaDom(a.d);
    var objs = Array.isArray(a.objs) ? a.objs : [];
    return makeObj(byId(D.obj, id), objs.length, D, s, periodMonths(s), objs);
  }

  function fillMeth(a, s) {
    if (!a || !Array.isArray(a.objs)) return;
    var D = areaDom(a.d);
    var sf = s && Array.isArray(s.staff) ? s.staff : [];
    for (var i = 0; i < a.objs.length; i++) {
      var o = a.objs[i];
      if (!o) continue;
      if (!isObj(o.meth)) o.meth = {};
      var lo = o.lib ? byId(D.obj, o.lib) : null;
      for (var j = 0; j < sf.length; j++) {
        var mb = sf[j];
        if (!mb) continue;
        var cur = o.meth[mb.id];
        if (typeof cur === "string" && cur !== "") continue;
        o.meth[mb.id] = methFor(mb, lo, i, D, s, usedBy(a.objs, mb.id, i));
      }
    }
  }

  return {
    LIB: LIB,
    // model
    normalize: normalize,
    blank: blank,
    student: student,
    staff: staff,
    area: area,
    OWN_MAX: OWN_MAX,
    obj: obj,
    settings: settings,
    uid: uid,
    ymd: ymd,
    dmy: dmy,
    byId: byId,
    sname: sname,
    dom: dom,
    esc: esc,
    GRADES: GRADES,
    CMTE: CMTE,
    idCheck: idCheck,
    ACC_MAX: ACC_MAX,
    ACC_TITLE: ACC_TITLE,
    ACC_GROUPS: ACC_GROUPS,
    accLib: accLib,
    accItem: accItem,
    str: str,
    // the plan's year
    STATUS: STATUS,
    STATUS_LABEL: STATUS_LABEL,
    LOG_MAX: LOG_MAX,
    REVIEWS_MAX: REVIEWS_MAX,
    isYmd: isYmd,
    logEntry: logEntry,
    review: review,
    numIn: numIn,
    target: target,
    reached: reached,
    yearNumber: yearNumber,
    yearWritten: yearWritten,
    nextYearText: nextYearText,
    dueReview: dueReview,
    role: role,
    // formulation
    g: g,
    first: first,
    list: list,
    tidy: tidy,
    styleNotes: styleNotes,
    baseline: baseline,
    goalText: goalText,
    baseOf: baseOf,
    goalOf: goalOf,
    methFor: methFor,
    periodMonths: periodMonths,
    autoObjs: autoObjs,
    libObj: libObj,
    fillMeth: fillMeth,
    moot: moot,
    BLANK: BLANK,
    BLANK_RE: BLANK_RE,
    blanks: blanks,
    ABBR: ABBR,
    NV: NV,
    NOUN: NOUN,
    CONT: CONT,
    NREP: NREP,
    OPEN: OPEN,
    // shared with the bank (bank.js)
    feminine: feminine,
    SLASH_RE: SLASH_RE,
    PRON_RE: PRON_RE,
    PUPIL_RE: PUPIL_RE,
    HEB: HEB,
    bankNorm: bankNorm,
    bankKey: bankKey,
    bankEntry: bankEntry,
    BANK_KINDS: BANK_KINDS,
    BANK_LEN: BANK_LEN,
    BANK_MAX: BANK_MAX
  };
})(typeof LIB !== "undefined" ? LIB : require("./lib.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
