// Details: the pupil's details panel (name, gender, class, school, dates,
// writer, general background, and the optional official details that school
// forms carry), typing in it, the gender switch and the styled background
// with its undo.
var Details = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var NOTES_MAX = 2000;
  var notesBeforeStyling = null;   // the background as it was before the last styling

  function field(label, inner, cls) {
    return '<label class="fld' + (cls ? " " + cls : "") + '"><span>' + label + "</span>" + inner + "</label>";
  }
  function textIn(k, v, max, extra) {
    return '<input type="text" data-k="' + k + '" maxlength="' + max + '" value="' + esc(v) + '"' + (extra || "") + ">";
  }
  function dateIn(k, v) { return '<input type="date" data-k="' + k + '" value="' + esc(v) + '">'; }

  var OFFICIAL = ["idn", "birth", "cmK", "cmDate", "cmDec", "hours", "meetDate", "meetWho", "nextDate", "cNotes", "cRecs"];

  // The warning under the identity number: a wrong check digit is shown, never refused.
  function idnHint(v) {
    var c = Core.idCheck(v);
    return c === "digit" ? "ספרת הביקורת לא מתאימה. כדאי לבדוק את המספר." :
      c === "chars" ? "מספר זהות כותבים בספרות בלבד." : "";
  }

  // The official details: closed until one of them is filled.
  function officialHtml(s) {
    var filled = OFFICIAL.some(function (k) { return s[k]; });
    var kinds = '<option value="">—</option>' + Object.keys(Core.CMTE).map(function (k) {
      return '<option value="' + k + '"' + (s.cmK === k ? " selected" : "") + ">" + esc(Core.CMTE[k]) + "</option>";
    }).join("");
    var ta = function (k, max, label, ph) {
      return field(label, '<textarea data-k="' + k + '" maxlength="' + max + '" rows="2"' + (ph ? ' placeholder="' + ph + '"' : "") + ">" +
        Markup.taText(s[k]) + "</textarea>", "c2");
    };
    return '<details class="offd" id="offD"' + (filled ? " open" : "") + '><summary>📋 פרטים רשמיים לטופס (לא חובה)</summary>' +
      '<div class="grid4">' +
      field("מספר זהות", textIn("idn", s.idn, 11, ' inputmode="numeric" autocomplete="off" aria-describedby="idnHint"') +
        '<small class="warn" id="idnHint" role="status">' + esc(idnHint(s.idn)) + "</small>") +
      field("תאריך לידה", dateIn("birth", s.birth)) +
      field("שעות תמיכה בשבוע", textIn("hours", s.hours, 4, ' inputmode="decimal" placeholder="למשל: 6"')) +
      field("הפגישה הבאה עם ההורים", dateIn("nextDate", s.nextDate)) +
      field("הוועדה שהחליטה", '<select data-k="cmK">' + kinds + "</select>") +
      field("תאריך הוועדה", dateIn("cmDate", s.cmDate)) +
      field("החלטת הוועדה", textIn("cmDec", s.cmDec, 400), "c2") +
      field("ישיבת הצוות שאישרה את התוכנית", dateIn("meetDate", s.meetDate)) +
      field("המשתתפים בישיבה", textIn("meetWho", s.meetWho, 300, ' placeholder="למשל: המחנכת, המורה המשלבת, ההורים"'), "c3") +
      ta("cNotes", 2000, "הערות ושינויים משמעותיים במהלך השנה (לדף הסיום)") +
      ta("cRecs", 2000, "המלצות (לדף הסיום)") +
      "</div></details>";
  }

  // The panel's markup; drawing it forgets the styling's undo.
  function html(s) {
    notesBeforeStyling = null;
    var grades = Core.GRADES.slice();
    if (s.grade && grades.indexOf(s.grade) < 0) grades.push(s.grade);
    var gopts = '<option value="">—</option>' + grades.map(function (g) {
      return '<option value="' + esc(g) + '"' + (g === s.grade ? " selected" : "") + ">" + esc(g) + "</option>";
    }).join("");
    var boy = s.g === "m";
    return '<section class="box" id="det" aria-labelledby="detH">' +
      '<div class="bh"><h2 id="detH">👤 ' + (boy ? "פרטי התלמיד" : "פרטי התלמידה") + "</h2>" +
      '<span class="tools"><button type="button" id="nextBtn" title="תוכנית חדשה לשנה הבאה מתוך זו; התוכנית הזו נשארת כמו שהיא">➡ תוכנית לשנה הבאה</button>' +
      '<button type="button" class="sq" id="dupBtn" title="שכפול התוכנית" aria-label="שכפול התוכנית">📋</button>' +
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
      field("רקע כללי (לא חובה)", '<textarea id="fNotes" data-k="notes" maxlength="' + NOTES_MAX + '" rows="3" placeholder="למשל: אבחונים, טיפולים קודמים, נקודות חשובות">' + Markup.taText(s.notes) + "</textarea>") +
      '<div class="row"><button type="button" id="nStyle">✨ ניסוח מסוגנן</button>' +
      '<button type="button" id="nUndo" hidden>↩ חזרה לטקסט שלי</button>' +
      '<span class="okhint">כותבים בחופשיות, בלי לנסח, ולוחצים כאן</span></div>' +
      officialHtml(s) +
      "</section>";
  }

  // Typing (or picking) in a detail field; the name and the class flow into
  // the automatic texts and the list, the school into the list.
  function setDetail(el) {
    var s = Editor.plan(), k = el.getAttribute("data-k");
    if (!s || !Editor.update(s, Core.plan.setDetail(s, k, el.value))) return;
    if (k === "idn") $("idnHint").textContent = idnHint(el.value);
    if (k === "name" || k === "grade") { Areas.refreshAuto(); PlanList.draw(); }
    if (k === "school") PlanList.draw();
  }

  function setGender(v) {
    var s = Editor.plan();
    if (s && Editor.update(s, Core.plan.setGender(s, v))) EditorView.draw();
  }

  function setNotes(s, text) {
    Editor.update(s, Core.plan.setDetail(s, "notes", text));
    $("fNotes").value = text;
  }

  function styleNotes() {
    var s = Editor.plan(), ta = $("fNotes");
    if (!s) return;
    if (!s.notes.trim()) { Base.toast("כותבים קודם כמה מילים ברקע הכללי."); ta.focus(); return; }
    var st = Core.styleNotes(s.notes, s);
    if (st === s.notes || !st) { Base.toast("הטקסט כבר מנוסח."); return; }
    notesBeforeStyling = s.notes;
    setNotes(s, st.slice(0, NOTES_MAX));
    $("nUndo").hidden = false;
    Base.toast("✨ הרקע נוסח. אפשר לתקן בחופשיות.");
  }

  function undoNotes() {
    var s = Editor.plan();
    if (!s || notesBeforeStyling === null) return;
    setNotes(s, notesBeforeStyling);
    notesBeforeStyling = null;
    $("nUndo").hidden = true;
  }

  return { html: html, setDetail: setDetail, setGender: setGender, styleNotes: styleNotes, undoNotes: undoNotes };
})();
