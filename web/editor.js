// The main window's editor: the plan data the page holds, saving, the plan
// list, the pupil details, the treating staff, the domain picker and the area
// blocks with their objectives. All editor events go through three listeners
// on #main that read data- attributes, so they survive every redraw; typing
// only rewrites the elements that depend on the field, never whole sections.

var $ = Base.$;
var DATA = Core.blank();
var MAX_PLANS = 500, MAX_AREAS = 12, MAX_STAFF = 8, MAX_OBJS = 12;
var DESC = "__TITLE__ (תוכנית חינוכית יחידנית) היא כלי למורות ולמורים להוראה מתקנת ולצוותי החינוך: " +
  "כותבים קו בסיס גולמי ומסמנים חוזקות וקשיים, והתוכנה מנסחת את קו הבסיס ואת מטרת העל, " +
  "בונה יעדים מדידים ודרכי עבודה לכל אחד מאנשי הצוות המטפל, ומפיקה מסמך מסודר להדפסה, ל-PDF ול-Word.";
var dataReady = false;   // the stored plans have arrived; nothing is saved before that
var saveTimer = 0;
var notesUndo = null;

// ---- saving -------------------------------------------------------------

function save(now) {
  clearTimeout(saveTimer);
  saveTimer = 0;
  // Until the stored data is here the page holds the blank document; sending
  // it would replace the user's plans.
  if (!dataReady) return;
  if (now) sendData();
  else saveTimer = setTimeout(sendData, 500);
}

function sendData() {
  saveTimer = 0;
  return Base.api("/api/data", DATA).catch(function (e) {
    Base.toast("השמירה לא הצליחה: " + e.message, null, true);
  });
}

// A save still waiting when the window closes is sent at once. fetch with
// keepalive outlives the page (sendBeacon cannot carry the token header);
// browsers cap a keepalive body at 64 KiB, so a larger document goes as an
// ordinary request, which the browser usually still delivers.
function flushSave() {
  if (!saveTimer) return;
  clearTimeout(saveTimer);
  saveTimer = 0;
  var body = JSON.stringify(DATA);
  var small = new TextEncoder().encode(body).length < 63000;
  try {
    fetch("/api/data", { method: "POST", keepalive: small, body: body,
      headers: { "X-Token": TOKEN, "Content-Type": "application/json" } }).catch(function () {});
  } catch (e) { /* the page is going away */ }
}
window.addEventListener("pagehide", flushSave);
window.addEventListener("beforeunload", flushSave);
document.addEventListener("visibilitychange", function () {
  if (document.visibilityState === "hidden") flushSave();
});

// ---- small helpers ---------------------------------------------------------

function S() { return Core.byId(DATA.students, DATA.cur) || null; }
function esc(v) { return Core.esc(v); }
function roleOf(k) {
  for (var i = 0; i < LIB.ROLES.length; i++) if (LIB.ROLES[i].k === k) return LIB.ROLES[i];
  return null;
}
function libObjOf(L, id) {
  if (!L || !id) return null;
  for (var i = 0; i < L.obj.length; i++) if (L.obj[i].id === id) return L.obj[i];
  return null;
}
function difText(p) { return Array.isArray(p) ? p[0] : (p && p.t) || ""; }
function countWord(n, one, many) { return n + (n === 1 ? one : many); }
// A textarea's content loses one leading line feed to the HTML parser.
function taText(v) { return "\n" + esc(v); }
function motion() { return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth"; }
function allObjs(s) { var n = 0; s.areas.forEach(function (a) { n += a.objs.length; }); return n; }

// ---- plan list -------------------------------------------------------------

function drawList() {
  var q = $("find").value.trim();
  var all = DATA.students, html = "";
  $("cnt").textContent = all.length ? String(all.length) : "";
  all.forEach(function (s) {
    if (q && (s.name + " " + s.grade + " " + s.school).indexOf(q) < 0) return;
    var nm = s.name.trim();
    var ini = nm ? Array.from(nm)[0] : "?";
    var n = s.areas.length, parts = [];
    if (s.grade) parts.push("כיתה " + s.grade);
    parts.push(n ? countWord(n, " תחום", " תחומים") : "עוד אין תחומים");
    var on = s.id === DATA.cur;
    html += '<button type="button" class="si' + (on ? " on" : "") + '" data-s="' + esc(s.id) + '"' +
      (on ? ' aria-current="true"' : "") + '><span class="ini" aria-hidden="true">' + esc(ini) +
      '</span><span class="it"><b>' + esc(s.name || "(בלי שם)") + "</b><small>" + esc(parts.join(" · ")) +
      "</small></span></button>";
  });
  $("sl").innerHTML = html || '<p class="hint">' + (q ? "לא נמצא." : "עוד אין תוכניות.") + "</p>";
}

function choosePlan(id) {
  if (!Core.byId(DATA.students, id)) return;
  DATA.cur = id;
  save();
  drawList();
  drawMain();
  window.scrollTo(0, 0);
}

function newStudent() {
  if (!dataReady) return null;
  if (DATA.students.length >= MAX_PLANS) {
    Base.toast("אפשר לשמור עד " + MAX_PLANS + " תוכניות. כדי להוסיף תוכנית חדשה מוחקים קודם תוכנית ישנה (אפשר לשמור אותה לפני כן בגיבוי).", null, true);
    return null;
  }
  var s = Core.student({ school: DATA.set.school, writer: DATA.set.writer, year: DATA.set.year });
  DATA.students.unshift(s);
  DATA.cur = s.id;
  save(true);
  drawList();
  drawMain();
  setTimeout(function () { var f = $("fName"); if (f) f.focus(); }, 50);
  return s;
}

function dupPlan() {
  var src = S();
  if (!src) return;
  if (DATA.students.length >= MAX_PLANS) {
    Base.toast("אפשר לשמור עד " + MAX_PLANS + " תוכניות. כדי לשכפל מוחקים קודם תוכנית ישנה.", null, true);
    return;
  }
  var c = Core.student(JSON.parse(JSON.stringify(src)));
  var tail = " - עותק";
  c.id = Core.uid();
  c.name = (src.name || "").slice(0, 60 - tail.length) + tail;
  var ids = {};
  c.staff.forEach(function (m) { var n = Core.uid(); ids[m.id] = n; m.id = n; });
  c.areas.forEach(function (a) {
    a.id = Core.uid();
    a.objs.forEach(function (o) {
      o.id = Core.uid();
      var meth = {};
      Object.keys(o.meth).forEach(function (k) {
        meth[Object.prototype.hasOwnProperty.call(ids, k) ? ids[k] : k] = o.meth[k];
      });
      o.meth = meth;
    });
  });
  DATA.students.unshift(c);
  DATA.cur = c.id;
  save(true);
  drawList();
  drawMain();
  Base.toast("התוכנית שוכפלה. משנים את השם והפרטים.");
}

function deletePlan() {
  var s = S();
  if (!s) return;
  Base.ask("למחוק את התוכנית של " + (s.name || "התלמיד/ה") + "?",
    "התוכנית תימחק. אפשר לשחזר מהגיבוי האוטומטי.", "מחיקה", function () {
      var i = DATA.students.indexOf(s);
      if (i >= 0) DATA.students.splice(i, 1);
      DATA.cur = DATA.students.length ? DATA.students[0].id : "";
      save(true);
      drawList();
      drawMain();
    });
}

// ---- the editor ------------------------------------------------------------

function field(label, inner, cls) {
  return '<label class="fld' + (cls ? " " + cls : "") + '"><span>' + label + "</span>" + inner + "</label>";
}
function textIn(k, v, max, extra) {
  return '<input type="text" data-k="' + k + '" maxlength="' + max + '" value="' + esc(v) + '"' + (extra || "") + ">";
}
function dateIn(k, v) { return '<input type="date" data-k="' + k + '" value="' + esc(v) + '">'; }

function detailsHtml(s) {
  var grades = Core.GRADES.slice();
  if (s.grade && grades.indexOf(s.grade) < 0) grades.push(s.grade);
  var gopts = '<option value="">—</option>' + grades.map(function (g) {
    return '<option value="' + esc(g) + '"' + (g === s.grade ? " selected" : "") + ">" + esc(g) + "</option>";
  }).join("");
  var boy = s.g === "m";
  return '<section class="box" id="det" aria-labelledby="detH">' +
    '<div class="bh"><h2 id="detH">👤 ' + (boy ? "פרטי התלמיד" : "פרטי התלמידה") + "</h2>" +
    '<span class="tools"><button type="button" class="sq" id="dupBtn" title="שכפול התוכנית" aria-label="שכפול התוכנית">📋</button>' +
    '<button type="button" class="sq" id="delBtn" title="מחיקת התוכנית" aria-label="מחיקת התוכנית">🗑</button></span></div>' +
    '<div class="grid4">' +
    field("שם מלא", textIn("name", s.name, 60, ' id="fName" autocomplete="off"'), "c2") +
    '<div class="fld"><span class="lbl" id="fGl">מין</span><div class="seg" role="radiogroup" aria-labelledby="fGl">' +
    '<label><input type="radio" name="fG" value="f"' + (boy ? "" : " checked") + ">תלמידה</label>" +
    '<label><input type="radio" name="fG" value="m"' + (boy ? " checked" : "") + ">תלמיד</label></div></div>" +
    field("כיתה", '<select id="fGrade" data-k="grade">' + gopts + "</select>") +
    field("בית הספר", textIn("school", s.school, 80)) +
    field("שנת הלימודים", textIn("year", s.year, 30, ' placeholder="תשפ״ז"')) +
    field("התוכנית מתאריך", dateIn("from", s.from)) +
    field("עד תאריך", dateIn("to", s.to)) +
    field("תאריך הכתיבה", dateIn("date", s.date)) +
    field("נכתב על ידי", textIn("writer", s.writer, 80), "c3") +
    "</div>" +
    field("רקע כללי (לא חובה)", '<textarea id="fNotes" data-k="notes" maxlength="2000" rows="3" placeholder="למשל: אבחונים, טיפולים קודמים, נקודות חשובות">' + taText(s.notes) + "</textarea>") +
    '<div class="row"><button type="button" id="nStyle">✨ ניסוח מסוגנן</button>' +
    '<button type="button" id="nUndo" hidden>↩ חזרה לטקסט שלי</button>' +
    '<span class="okhint">כותבים בחופשיות, בלי לנסח, ולוחצים כאן</span></div>' +
    "</section>";
}

function drawMain() {
  var s = S(), m = $("main");
  notesUndo = null;
  if (!s) {
    m.innerHTML = '<section class="box empty"><h2 class="big">Pravik</h2>' +
      "<p>כותבים קו בסיס גולמי ובוחרים מטרה, והתוכנה מנסחת את התוכנית ובונה יעדים ודרכי עבודה לכל אחד מהצוות.</p>" +
      '<button type="button" class="gold" id="newBtn3">➕ תוכנית חדשה</button></section>';
    return;
  }
  m.innerHTML = detailsHtml(s) +
    '<section class="box" aria-labelledby="stfH"><div class="bh"><h2 id="stfH">👥 הצוות המטפל</h2>' +
    '<span class="hint">לכל אחד מהם ייכתבו דרכי עבודה</span></div><div id="staff"></div>' +
    '<button type="button" id="addStf">➕ איש צוות</button></section>' +
    '<section class="box" aria-labelledby="domH"><h2 id="domH">🎯 התחומים, המטרות והיעדים</h2>' +
    '<div id="areas"></div><button type="button" class="gold" id="addArea">➕ הוספת תחום</button></section>' +
    '<div class="bar" id="bar"><span id="barInfo"></span><span class="bb">' +
    '<button type="button" class="gold" data-out="pv">👁 תצוגה</button>' +
    '<button type="button" data-out="print">🖨️ הדפסה</button>' +
    '<button type="button" data-out="pdf">📄 PDF</button>' +
    '<button type="button" data-out="word">📝 Word</button></span></div>';
  drawStaff();
  drawAreas();
  info();
}

function info() {
  var s = S(), el = $("barInfo");
  if (!s || !el) return;
  if (!s.areas.length) { el.textContent = "מוסיפים תחום כדי להתחיל."; return; }
  el.textContent = countWord(s.areas.length, " תחום", " תחומים") + " · " + allObjs(s) + " יעדים · " +
    s.staff.length + " אנשי צוות";
}

function setDetail(el) {
  var s = S(), k = el.getAttribute("data-k");
  if (!s || !Object.prototype.hasOwnProperty.call(s, k)) return;
  s[k] = el.value;
  if (k === "name" || k === "grade") { refreshAuto(); drawList(); }
  if (k === "school") drawList();
  save();
}

function setGender(v) {
  var s = S();
  if (!s || (v !== "m" && v !== "f")) return;
  var other = { g: v === "m" ? "f" : "m", name: s.name, grade: s.grade };
  s.g = v;
  // Untouched library texts follow the pupil; anything the user changed stays.
  s.areas.forEach(function (a) {
    var L = Core.dom(a.d);
    a.objs.forEach(function (o) {
      var lo = libObjOf(L, o.lib);
      if (!lo) return;
      if (o.t === Core.g(lo.t, other)) o.t = Core.g(lo.t, s);
      if (lo.m && o.m === Core.g(lo.m, other)) o.m = Core.g(lo.m, s);
    });
  });
  save();
  drawMain();
}

function styleNotesNow() {
  var s = S(), ta = $("fNotes");
  if (!s) return;
  if (!s.notes.trim()) { Base.toast("כותבים קודם כמה מילים ברקע הכללי."); ta.focus(); return; }
  var st = Core.styleNotes(s.notes, s);
  if (st === s.notes || !st) { Base.toast("הטקסט כבר מנוסח."); return; }
  notesUndo = s.notes;
  s.notes = st.slice(0, 2000);
  ta.value = s.notes;
  save();
  $("nUndo").hidden = false;
  Base.toast("✨ הרקע נוסח. אפשר לתקן בחופשיות.");
}

function undoNotes() {
  var s = S();
  if (!s || notesUndo === null) return;
  s.notes = notesUndo;
  notesUndo = null;
  $("fNotes").value = s.notes;
  save();
  $("nUndo").hidden = true;
}

// ---- staff -------------------------------------------------------------------

function drawStaff() {
  var s = S(), box = $("staff");
  if (!s || !box) return;
  if (!s.staff.length) { box.innerHTML = '<p class="hint">מוסיפים לפחות איש צוות אחד.</p>'; return; }
  box.innerHTML = s.staff.map(function (m) {
    return '<div class="srow" data-sid="' + esc(m.id) + '"><select data-f="role" aria-label="תפקיד">' +
      LIB.ROLES.map(function (r) {
        return '<option value="' + esc(r.k) + '"' + (r.k === m.role ? " selected" : "") + ">" + esc(r.n) + "</option>";
      }).join("") + "</select>" +
      '<input type="text" data-f="label" maxlength="60" placeholder="שם התפקיד במסמך" aria-label="שם התפקיד במסמך" value="' + esc(m.label) + '">' +
      '<input type="text" data-f="name" maxlength="60" placeholder="שם (לא חובה)" aria-label="שם איש הצוות" value="' + esc(m.name) + '">' +
      '<button type="button" class="x" data-rm title="הסרה" aria-label="הסרת איש הצוות">×</button></div>';
  }).join("");
}

function memberOf(el) {
  var row = el.closest("[data-sid]"), s = S();
  return row && s ? Core.byId(s.staff, row.getAttribute("data-sid")) : null;
}

function addStaff() {
  var s = S();
  if (!s || s.staff.length >= MAX_STAFF) return;
  var have = s.staff.map(function (m) { return m.role; });
  var role = LIB.ROLES.filter(function (r) { return have.indexOf(r.k) < 0; })[0] || LIB.ROLES[0];
  s.staff.push(Core.staff({ role: role.k }));
  s.areas.forEach(function (a) { Core.fillMeth(a, s); });
  save();
  drawStaff();
  drawAreas();
  info();
}

function changeRole(m, k) {
  var s = S(), old = roleOf(m.role), nr = roleOf(k);
  if (!s || !nr) return;
  if (!m.label || (old && m.label === old.n)) m.label = nr.n;
  m.role = k;
  s.areas.forEach(function (a) {
    a.objs.forEach(function (o) { delete o.meth[m.id]; });
    Core.fillMeth(a, s);
  });
  save();
  drawStaff();
  drawAreas();
}

function removeStaff(m) {
  var s = S();
  Base.ask("להסיר את " + (m.label || (roleOf(m.role) || {}).n || "") + "?",
    "דרכי העבודה שנכתבו עבורו בכל היעדים יימחקו.", "הסרה", function () {
      var i = s.staff.indexOf(m);
      if (i < 0) return;
      s.staff.splice(i, 1);
      s.areas.forEach(function (a) { a.objs.forEach(function (o) { delete o.meth[m.id]; }); });
      save();
      if (S() === s) { drawStaff(); drawAreas(); info(); }
    });
}

// ---- domains -----------------------------------------------------------------

function openDomains() {
  var s = S();
  if (!s) return;
  if (s.areas.length >= MAX_AREAS) {
    Base.toast("בתוכנית אחת אפשר עד " + MAX_AREAS + " תחומים.", null, true);
    return;
  }
  var have = s.areas.map(function (a) { return a.d; });
  $("dpick").innerHTML = LIB.DOMAINS.map(function (L) {
    return '<button type="button" data-d="' + esc(L.id) + '"' + (have.indexOf(L.id) >= 0 ? " disabled" : "") +
      '><span class="di" aria-hidden="true">' + esc(L.ic) + "</span><span>" + esc(L.n) + "</span></button>";
  }).join("");
  Base.open("domDlg");
}

function addDomain(d) {
  var s = S();
  if (!s || s.areas.length >= MAX_AREAS) return;
  var a = Core.area({ d: d });
  s.areas.push(a);
  save();
  Base.close("domDlg");
  drawAreas();
  info();
  drawList();
  var blk = document.querySelector('[data-aid="' + CSS.escape(a.id) + '"]');
  if (blk) blk.scrollIntoView({ behavior: motion(), block: "start" });
}

// ---- area blocks -------------------------------------------------------------

function chip(kind, i, text, on) {
  return '<button type="button" class="chip" data-chip="' + kind + '" data-i="' + i + '" aria-pressed="' + (on ? "true" : "false") + '">' + esc(text) + "</button>";
}

function goalOptions(a, L, s) {
  return L.goals.map(function (t, i) {
    return '<option value="' + i + '"' + (i === Math.floor(a.goalI) ? " selected" : "") + ">" + esc(Core.g(t, s)) + "</option>";
  }).join("");
}

function objHtml(o, i, s) {
  return '<div class="ob" data-oid="' + esc(o.id) + '"><div class="oh"><span class="n" aria-hidden="true">' + (i + 1) + "</span>" +
    '<textarea data-of="t" maxlength="600" rows="2" aria-label="היעד">' + taText(o.t) + "</textarea>" +
    '<button type="button" class="sq" data-oup title="למעלה" aria-label="להזיז למעלה">▲</button>' +
    '<button type="button" class="x" data-orm title="מחיקת היעד" aria-label="מחיקת היעד">×</button></div>' +
    '<div class="om2"><input type="text" data-of="m" maxlength="200" placeholder="מדד הצלחה" aria-label="מדד הצלחה" value="' + esc(o.m) + '">' +
    '<input type="text" data-of="when" maxlength="60" placeholder="מועד הערכה" aria-label="מועד הערכה" value="' + esc(o.when) + '"></div>' +
    '<div class="meths">' + s.staff.map(function (m) {
      return '<label class="fld"><span data-ml="' + esc(m.id) + '">' + esc("דרכי עבודה: " + Core.sname(m)) + "</span>" +
        '<textarea data-om="' + esc(m.id) + '" maxlength="1500" rows="3">' +
        taText(Object.prototype.hasOwnProperty.call(o.meth, m.id) ? o.meth[m.id] : "") + "</textarea></label>";
    }).join("") + "</div></div>";
}

function areaHtml(a, k, s) {
  var L = Core.dom(a.d);
  if (!L) return "";
  var used = a.objs.map(function (o) { return o.lib; });
  var free = L.obj.filter(function (lo) { return used.indexOf(lo.id) < 0; });
  return '<div class="area" data-aid="' + esc(a.id) + '" style="scroll-margin-top:96px">' +
    '<div class="ah"><h3>' + esc(L.ic + " " + (k + 1) + ". " + L.n) + "</h3>" +
    '<button type="button" class="sq" data-aup title="למעלה" aria-label="להזיז את התחום למעלה">▲</button>' +
    '<button type="button" class="x" data-arm title="מחיקת התחום" aria-label="מחיקת התחום">×</button></div>' +
    '<span class="cap">✅ חוזקות <small>(לחיצה מסמנת)</small></span><div class="chips">' +
    L.str.map(function (t, i) { return chip("s", i, Core.g(t, s), a.str.indexOf(i) >= 0); }).join("") + "</div>" +
    '<span class="cap">⚠️ קשיים <small>(לפיהם נבנים היעדים)</small></span><div class="chips">' +
    L.dif.map(function (p, i) { return chip("d", i, Core.g(difText(p), s), a.dif.indexOf(i) >= 0); }).join("") + "</div>" +
    '<label class="fld"><span class="cap">📝 הערות חופשיות לקו הבסיס <small>(כותבים גולמי, בלי לנסח)</small></span>' +
    '<textarea data-af="raw" maxlength="3000" rows="3" placeholder="למשל: קוראת לאט, מתוסכלת מול הכיתה, צריכה עידוד">' + taText(a.raw) + "</textarea></label>" +
    '<label class="fld"><span class="cap">📄 קו בסיס <small>(מנוסח לבד, ואפשר לתקן)</small></span>' +
    '<textarea data-af="base" maxlength="4000" rows="4">' + taText(Core.baseOf(a, s)) + "</textarea></label>" +
    '<div class="row"><button type="button" data-regen="base">✨ ניסוח מחדש</button>' +
    '<span class="auto" data-auto="base">' + (a.baseAuto ? "מתעדכן לבד לפי הסימונים" : "נערך ידנית") + "</span></div>" +
    '<span class="cap">🏁 מטרת על</span>' +
    '<select class="goalsel" data-af="goalI" aria-label="נוסח מטרת העל">' + goalOptions(a, L, s) + "</select>" +
    '<textarea data-af="goal" maxlength="1200" rows="2" aria-label="מטרת העל">' + taText(Core.goalOf(a, s)) + "</textarea>" +
    '<div class="row"><span class="cap">🪜 יעדים ודרכי עבודה <small>(לפחות 3 יעדים, ולכל אחד מהצוות דרך עבודה)</small></span>' +
    '<button type="button" class="gold" data-auto-objs>✨ בנייה אוטומטית לפי הקשיים</button></div>' +
    a.objs.map(function (o, i) { return objHtml(o, i, s); }).join("") +
    '<div class="addrow"><select data-addlib aria-label="יעד מהמאגר"><option value="">➕ יעד מהמאגר...</option>' +
    free.map(function (lo) { return '<option value="' + esc(lo.id) + '">' + esc(Core.g(lo.t, s)) + "</option>"; }).join("") +
    '</select><button type="button" data-addnew>➕ יעד חדש (כתיבה חופשית)</button></div>' +
    "</div>";
}

function drawAreas() {
  var s = S(), box = $("areas");
  if (!s || !box) return;
  box.innerHTML = s.areas.length ? s.areas.map(function (a, k) { return areaHtml(a, k, s); }).join("") :
    '<p class="hint">עוד אין תחומים. לוחצים "➕ הוספת תחום", למשל קריאה או חשבון.</p>';
}

function areaOf(el) {
  var blk = el.closest("[data-aid]"), s = S();
  if (!blk || !s) return null;
  var a = Core.byId(s.areas, blk.getAttribute("data-aid"));
  return a ? { blk: blk, a: a, s: s } : null;
}
function objOf(el, a) {
  var ob = el.closest("[data-oid]");
  return ob ? Core.byId(a.objs, ob.getAttribute("data-oid")) : null;
}

function refreshAuto() {
  var s = S();
  if (!s) return;
  document.querySelectorAll("#areas [data-aid]").forEach(function (blk) {
    var a = Core.byId(s.areas, blk.getAttribute("data-aid")), L = a && Core.dom(a.d);
    if (!L) return;
    if (a.baseAuto) blk.querySelector('[data-af="base"]').value = Core.baseline(a, s);
    if (a.goalAuto) blk.querySelector('[data-af="goal"]').value = Core.goalText(a, s);
    blk.querySelector('[data-af="goalI"]').innerHTML = goalOptions(a, L, s);
  });
}

function drawMethLabels() {
  var s = S();
  if (!s) return;
  document.querySelectorAll("#areas [data-ml]").forEach(function (el) {
    var m = Core.byId(s.staff, el.getAttribute("data-ml"));
    if (m) el.textContent = "דרכי עבודה: " + Core.sname(m);
  });
}

function setStatus(blk, auto) {
  blk.querySelector('[data-auto="base"]').textContent = auto ? "מתעדכן לבד לפי הסימונים" : "נערך ידנית";
}

function toggleMark(btn, ctx) {
  var kind = btn.getAttribute("data-chip"), i = Number(btn.getAttribute("data-i"));
  var list = kind === "s" ? ctx.a.str : ctx.a.dif;
  var at = list.indexOf(i);
  if (at >= 0) list.splice(at, 1);
  else list.push(i);
  btn.setAttribute("aria-pressed", at >= 0 ? "false" : "true");
  if (ctx.a.baseAuto) ctx.blk.querySelector('[data-af="base"]').value = Core.baseline(ctx.a, ctx.s);
  save();
}

function objLimit(a) {
  if (a.objs.length < MAX_OBJS) return false;
  Base.toast("בתחום אחד אפשר עד " + MAX_OBJS + " יעדים. כדי להוסיף יעד מוחקים קודם יעד אחר.", null, true);
  return true;
}

function autoBuild(ctx) {
  var a = ctx.a, s = ctx.s;
  var build = function () {
    a.objs = Core.autoObjs(a, s).slice(0, MAX_OBJS);
    save();
    if (S() === s) { drawAreas(); info(); }
    Base.toast("נבנו " + a.objs.length + " יעדים עם דרכי עבודה. עוברים, מתקנים ומוסיפים לפי הצורך.");
  };
  if (!a.dif.length) Base.toast("כדאי קודם לסמן את הקשיים, כדי שהיעדים יתאימו. בונים בינתיים לפי היעדים הבסיסיים.");
  if (a.objs.length) {
    Base.ask("לבנות מחדש את היעדים?", "היעדים ודרכי העבודה שכבר כתובים בתחום הזה יוחלפו.", "כן, לבנות מחדש", build);
  } else build();
}

function addFreeObj(ctx) {
  var a = ctx.a, s = ctx.s;
  if (objLimit(a)) return;
  var meth = {};
  s.staff.forEach(function (m) { meth[m.id] = ""; });
  var o = Core.obj({ t: "", m: "", when: Core.periodMonths(s), meth: meth });
  a.objs.push(o);
  save();
  drawAreas();
  info();
  var t = document.querySelector('[data-oid="' + CSS.escape(o.id) + '"] [data-of="t"]');
  if (t) t.focus();
}

function addLibObj(sel, ctx) {
  var id = sel.value;
  if (!id) return;
  if (objLimit(ctx.a)) { sel.value = ""; return; }
  ctx.a.objs.push(Core.libObj(ctx.a, id, ctx.s));
  save();
  drawAreas();
  info();
}

// Swaps a record with the one before it and keeps the focus on its ▲.
function moveUp(list, rec, attr, btnAttr) {
  var i = list.indexOf(rec);
  if (i <= 0) return;
  list[i] = list[i - 1];
  list[i - 1] = rec;
  save();
  drawAreas();
  var b = document.querySelector("[" + attr + '="' + CSS.escape(rec.id) + '"] [' + btnAttr + "]");
  if (b) b.focus();
}

function removeArea(ctx) {
  var L = Core.dom(ctx.a.d), s = ctx.s, a = ctx.a;
  Base.ask("למחוק את התחום \"" + (L ? L.n : "") + "\"?", "קו הבסיס, המטרה והיעדים של התחום יימחקו.", "מחיקה", function () {
    var i = s.areas.indexOf(a);
    if (i < 0) return;
    s.areas.splice(i, 1);
    save();
    if (S() === s) { drawAreas(); info(); }
    drawList();
  });
}

function removeObj(ctx, o) {
  var a = ctx.a, s = ctx.s, i = a.objs.indexOf(o);
  if (i < 0) return;
  a.objs.splice(i, 1);
  save();
  drawAreas();
  info();
  Base.toast("היעד נמחק.", [{ label: "↩ ביטול", run: function () {
    if (s.areas.indexOf(a) < 0 || DATA.students.indexOf(s) < 0 || a.objs.indexOf(o) >= 0) return;
    if (objLimit(a)) return;
    a.objs.splice(Math.min(i, a.objs.length), 0, o);
    save();
    if (S() === s) { drawAreas(); info(); }
  } }]);
}

// ---- events -------------------------------------------------------------------

function onInput(ev) {
  var el = ev.target, s = S();
  if (!s || !el.getAttribute) return;
  if (el.hasAttribute("data-k")) { setDetail(el); return; }
  var f = el.getAttribute("data-f");
  if (f === "label" || f === "name") {
    var m = memberOf(el);
    if (!m) return;
    m[f] = el.value;
    save();
    drawMethLabels();
    return;
  }
  var ctx = areaOf(el);
  if (!ctx) return;
  var af = el.getAttribute("data-af");
  if (af === "raw") {
    ctx.a.raw = el.value;
    if (ctx.a.baseAuto) ctx.blk.querySelector('[data-af="base"]').value = Core.baseline(ctx.a, s);
    save();
  } else if (af === "base") {
    ctx.a.base = el.value;
    ctx.a.baseAuto = false;
    setStatus(ctx.blk, false);
    save();
  } else if (af === "goal") {
    ctx.a.goal = el.value;
    ctx.a.goalAuto = false;
    save();
  } else if (el.hasAttribute("data-of") || el.hasAttribute("data-om")) {
    var o = objOf(el, ctx.a);
    if (!o) return;
    if (el.hasAttribute("data-of")) {
      var k = el.getAttribute("data-of");
      if (k === "t" || k === "m" || k === "when") o[k] = el.value;
    } else o.meth[el.getAttribute("data-om")] = el.value;
    save();
  }
}

function onChange(ev) {
  var el = ev.target, s = S();
  if (!s || !el.getAttribute) return;
  if (el.hasAttribute("data-k")) { setDetail(el); return; }
  if (el.name === "fG") { setGender(el.value); return; }
  if (el.getAttribute("data-f") === "role") {
    var m = memberOf(el);
    if (m) changeRole(m, el.value);
    return;
  }
  var ctx = areaOf(el);
  if (!ctx) return;
  if (el.getAttribute("data-af") === "goalI") {
    var L = Core.dom(ctx.a.d);
    var i = Number(el.value);
    if (!L || !(i >= 0 && i < L.goals.length)) return;
    ctx.a.goalI = i;
    ctx.a.goalAuto = true;
    ctx.a.goal = "";
    ctx.blk.querySelector('[data-af="goal"]').value = Core.goalText(ctx.a, s);
    save();
  } else if (el.hasAttribute("data-addlib")) addLibObj(el, ctx);
}

function output(kind) {
  if (!S()) { newStudent(); return; }
  // The output actions (preview, print, PDF, Word) live in their own script.
  if (typeof Out !== "undefined" && Out && typeof Out[kind] === "function") Out[kind]();
}

function onClick(ev) {
  var b = ev.target.closest && ev.target.closest("button");
  if (!b || b.disabled) return;
  var id = b.id;
  if (id === "newBtn3") { newStudent(); return; }
  var s = S();
  if (!s) return;
  if (id === "dupBtn") return dupPlan();
  if (id === "delBtn") return deletePlan();
  if (id === "nStyle") return styleNotesNow();
  if (id === "nUndo") return undoNotes();
  if (id === "addStf") return addStaff();
  if (id === "addArea") return openDomains();
  if (b.hasAttribute("data-out")) return output(b.getAttribute("data-out"));
  if (b.hasAttribute("data-rm")) { var m = memberOf(b); if (m) removeStaff(m); return; }
  var ctx = areaOf(b);
  if (!ctx) return;
  if (b.hasAttribute("data-chip")) return toggleMark(b, ctx);
  if (b.hasAttribute("data-regen")) {
    ctx.a.base = "";
    ctx.a.baseAuto = true;
    ctx.blk.querySelector('[data-af="base"]').value = Core.baseline(ctx.a, s);
    setStatus(ctx.blk, true);
    save();
    return;
  }
  if (b.hasAttribute("data-auto-objs")) return autoBuild(ctx);
  if (b.hasAttribute("data-addnew")) return addFreeObj(ctx);
  if (b.hasAttribute("data-aup")) return moveUp(s.areas, ctx.a, "data-aid", "data-aup");
  if (b.hasAttribute("data-arm")) return removeArea(ctx);
  var o = objOf(b, ctx.a);
  if (!o) return;
  if (b.hasAttribute("data-oup")) return moveUp(ctx.a.objs, o, "data-oid", "data-oup");
  if (b.hasAttribute("data-orm")) return removeObj(ctx, o);
}

(function bind() {
  var m = $("main");
  m.addEventListener("input", onInput);
  m.addEventListener("change", onChange);
  m.addEventListener("click", onClick);
  $("find").addEventListener("input", drawList);
  $("sl").addEventListener("click", function (ev) {
    var b = ev.target.closest("[data-s]");
    if (b) choosePlan(b.getAttribute("data-s"));
  });
  $("dpick").addEventListener("click", function (ev) {
    var b = ev.target.closest("[data-d]");
    if (b && !b.disabled) addDomain(b.getAttribute("data-d"));
  });
  $("newBtn").addEventListener("click", newStudent);
  $("newBtn2").addEventListener("click", newStudent);
  $("pvBtn").addEventListener("click", function () { output("pv"); });
  $("printBtn").addEventListener("click", function () { output("print"); });
  $("wordBtn").addEventListener("click", function () { output("word"); });
  $("setBtn").addEventListener("click", function () { if (typeof Out !== "undefined" && Out && Out.settings) Out.settings(); });
  $("backupBtn").addEventListener("click", function () { if (typeof Out !== "undefined" && Out && Out.backups) Out.backups(); });
  $("aboutBtn").addEventListener("click", function () { Base.showAbout(false); });
  $("updTop").addEventListener("click", function () { Base.showAbout(false); $("updBtn").click(); });
})();

// ---- start ----------------------------------------------------------------------

Base.start(DESC, { firstRunDone: function () { if (!DATA.students.length) newStudent(); } }).then(function (st) {
  DATA = Core.normalize(st && st.data != null ? st.data : null);
  dataReady = true;
  drawList();
  drawMain();
}, function (e) {
  Base.toast(e.message, null, true);
});
