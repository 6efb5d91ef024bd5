// Bank: the teacher's own phrases in the window. Keeping a text she wrote
// (a mark, a goal, an objective with its measure, a method) as a template,
// after she checks it for a boy and for a girl; the bank dialog, which lists,
// searches, edits and deletes her entries (with an undo), picks one for the
// field it was opened from, and carries the bank to and from a file. The
// views show her entries beside the library's through `entries`.
var Bank = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var KIND = { str: "חוזקה", dif: "קושי", goal: "מטרת על", obj: "יעד", meth: "דרך עבודה" };
  var KINDS_LABEL = { str: "חוזקות", dif: "קשיים", goal: "מטרות על", obj: "יעדים", meth: "דרכי עבודה" };
  var ALL_DOMAINS = "כל התחומים";
  var NOT_BANK = "הקובץ הזה אינו קובץ של מאגר או של גיבוי.";
  var BOY = { g: "m", name: "", grade: "" }, GIRL = { g: "f", name: "", grade: "" };

  var keeping = null;   // what the keep dialog saves: { k, d, r, edit: id, after(entry) }
  var picking = null;   // the bank dialog opened to choose: { k, d, r, run(entry) }

  function bank() { return Editor.bank(); }

  // Her entries of a kind for a domain (and a role), newest first.
  function entries(k, d, r, q) {
    return Core.bank.list(bank(), { k: k, d: d || "", r: r || "", q: q || "" });
  }

  function find(id) { return Core.byId(bank().items, id); }

  function domName(d) {
    var L = d ? Core.dom(d) : null;
    return L ? L.n : ALL_DOMAINS;
  }
  function roleName(r) {
    var R = r ? Core.role(r) : null;
    return R && R.k === r ? R.n : "כל התפקידים";
  }

  // ---- keeping ----------------------------------------------------------------

  function domOptions(d) {
    return '<option value="">' + esc(ALL_DOMAINS) + "</option>" + LIB.DOMAINS.map(function (L) {
      return '<option value="' + esc(L.id) + '"' + (L.id === d ? " selected" : "") + ">" + esc(L.n) + "</option>";
    }).join("");
  }
  function roleOptions(r) {
    return '<option value="">כל התפקידים</option>' + LIB.ROLES.map(function (R) {
      return '<option value="' + esc(R.k) + '"' + (R.k === r ? " selected" : "") + ">" + esc(R.n) + "</option>";
    }).join("");
  }

  function foundText(res) {
    var bits = [];
    if (res.name) bits.push("שם התלמיד הוחלף ב-{שם}");
    if (res.grade) bits.push("הכיתה הוחלפה ב-{כיתה}");
    var n = res.words ? res.words.length : 0;
    if (n) bits.push(n === 1 ? "מילה אחת משתנה לפי המין" : n + " מילים משתנות לפי המין");
    return bits.length ? "✓ " + bits.join(" · ") + "." :
      "לא נמצאו בנוסח שם, כיתה או מילים שמשתנות לפי המין. אם יש כאלה, מתקנים אותן כאן.";
  }

  // Opens the keep dialog for a text written for the pupil `s`. job: { k, d,
  // r, t, m, after }; with `edit` (an entry's id) the dialog changes that entry.
  function keep(job, s) {
    var t = String(job.t || "").trim();
    if (!t) { Base.toast("אין עדיין מה לשמור: כותבים קודם את הנוסח.", null, true); return; }
    var res = job.edit ? { t: t, words: [] } : Core.bank.template(t, s || GIRL);
    var f = Core.bank.forms(res.t);
    $("kpM").value = f.m;
    $("kpF").value = f.f;
    $("kpMCap").textContent = job.k === "obj" ? "היעד לתלמיד" : "לתלמיד";
    $("kpFCap").textContent = job.k === "obj" ? "היעד לתלמידה" : "לתלמידה";
    var isObj = job.k === "obj";
    $("kpMeas").hidden = !isObj;
    if (isObj) {
      var mres = job.edit ? { t: String(job.m || "") } : Core.bank.template(String(job.m || ""), s || GIRL);
      var mf = Core.bank.forms(mres.t);
      $("kpMM").value = mf.m;
      $("kpMF").value = mf.f;
    }
    $("keepFound").textContent = job.edit ? "עריכת ניסוח מהמאגר: " + KIND[job.k] + "." : KIND[job.k] + ". " + foundText(res);
    $("kpDom").innerHTML = domOptions(job.d || "");
    $("kpRoleF").hidden = job.k !== "meth";
    $("kpRole").innerHTML = roleOptions(job.r || "");
    $("kpSave").textContent = job.edit ? "✓ שמירת השינוי" : "⭐ שמירה במאגר";
    keeping = job;
    Base.open("keepDlg", $("kpM"));
  }

  function saveKept() {
    var job = keeping;
    if (!job) return;
    var m = $("kpM").value.trim(), f = $("kpF").value.trim();
    if (!m || !f) { Base.toast("כותבים את הנוסח גם לתלמיד וגם לתלמידה.", null, true); (m ? $("kpF") : $("kpM")).focus(); return; }
    var e = {
      k: job.k, d: $("kpDom").value, r: job.k === "meth" ? $("kpRole").value : "",
      t: Core.bank.fromForms(m, f),
      m: job.k === "obj" ? Core.bank.fromForms($("kpMM").value.trim(), $("kpMF").value.trim()) : ""
    };
    var r;
    if (job.edit) {
      r = Core.bank.update(bank(), job.edit, e);
      if (r.dup) { Base.toast("ניסוח זהה כבר שמור במאגר שלי.", null, true); return; }
      keeping = null;
      Editor.setBank(r.bank);
      Base.close("keepDlg");
      Base.toast("הניסוח במאגר עודכן.");
    } else {
      if (bank().items.length >= Core.bank.MAX) {
        Base.toast("במאגר אפשר לשמור עד " + Core.bank.MAX + " ניסוחים. כדי להוסיף, מוחקים קודם ניסוחים שכבר לא צריך.", null, true);
        return;
      }
      r = Core.bank.add(bank(), e);
      keeping = null;
      Base.close("keepDlg");
      if (r.dup) Base.toast("הניסוח הזה כבר שמור במאגר שלי.");
      else {
        Editor.setBank(r.bank);
        Base.toast("נשמר במאגר שלי: מעכשיו הוא מופיע גם אצל תלמידים אחרים.", [{ label: "⭐ פתיחת המאגר", run: function () { open(); } }]);
      }
      if (job.after) job.after(find(r.id));
    }
    changed();
  }

  // ---- the bank dialog ---------------------------------------------------------

  function kindOptions(k) {
    return '<option value="">כל הסוגים</option>' + Core.bank.KINDS.map(function (x) {
      return '<option value="' + x + '"' + (x === k ? " selected" : "") + ">" + esc(KINDS_LABEL[x]) + "</option>";
    }).join("");
  }

  // Opens the bank; with `pick` ({ k, d, r, run }) to choose an entry for a field.
  function open(pick) {
    if (!Editor.arrived()) return;
    picking = pick || null;
    $("bankTitle").textContent = pick ? "⭐ בחירה מהמאגר שלי: " + KINDS_LABEL[pick.k] : "⭐ המאגר שלי";
    $("bankText").textContent = pick ?
      "לוחצים \"בחירה\" ליד הניסוח שרוצים. הוא ייכתב בתוכנית לפי המין והשם של התלמיד." :
      "הניסוחים ששמרת מהתוכניות שלך. הם מופיעים ליד ניסוחי המאגר המובנה, בתחום שלהם, לכל תלמיד לפי המין שלו. שומרים ניסוח בלחיצה על ⭐ ליד השדה שלו.";
    $("bankK").innerHTML = kindOptions(pick ? pick.k : "");
    $("bankK").disabled = !!pick;
    $("bankD").innerHTML = domOptions(pick ? pick.d || "" : "");
    $("bankQ").value = "";
    $("bankFoot").hidden = !!pick;
    drawList();
    Base.open("bankDlg", $("bankQ"));
  }

  function rowHtml(e, s) {
    var who = s || GIRL;
    var text = Core.g(e.t, who) + (e.m ? "\nמדד הצלחה: " + Core.g(e.m, who) : "");
    var f = Core.bank.forms(e.t), other = s ? (s.g === "m" ? f.f : f.m) : f.m;
    var meta = KIND[e.k] + " · " + domName(e.d) + (e.k === "meth" ? " · " + roleName(e.r) : "");
    var otherLine = other !== Core.g(e.t, who) && other !== e.t ? '<small>' + esc((s && s.g === "m" ? "לתלמידה: " : "לתלמיד: ") + other) + "</small>" : "";
    return '<div class="bk" role="listitem" data-bid="' + esc(e.id) + '"><span class="bt">' + esc(text) +
      "<small>" + esc(meta) + "</small>" + otherLine + '</span><span class="bb">' +
      (picking ? '<button type="button" class="gold" data-bpick>בחירה</button>' : "") +
      '<button type="button" data-bedit aria-label="' + esc("עריכת הניסוח: " + text.slice(0, 40)) + '">✏️ עריכה</button>' +
      '<button type="button" class="x" data-bdel title="מחיקה מהמאגר" aria-label="' + esc("מחיקה מהמאגר: " + text.slice(0, 40)) + '">×</button></span></div>';
  }

  function drawList() {
    var k = picking ? picking.k : $("bankK").value, d = $("bankD").value, q = $("bankQ").value;
    var list = Core.bank.list(bank(), { k: k, d: d, r: picking ? picking.r || "" : "", q: q });
    var s = Editor.plan();
    var all = bank().items.length;
    $("bankList").innerHTML = list.length ? list.map(function (e) { return rowHtml(e, s); }).join("") :
      '<p class="hint">' + (all ? "אין במאגר ניסוח שמתאים לחיפוש." :
        "המאגר שלך עוד ריק. שומרים בו ניסוח בלחיצה על ⭐ ליד חוזקה, קושי, מטרה, יעד או דרך עבודה שכתבת.") + "</p>";
    $("bankCount").textContent = all ? "במאגר " + Markup.count(all, "phrases") + "." : "";
    Base.hideEmoji($("bankList"));
  }

  function remove(id) {
    var r = Core.bank.remove(bank(), id);
    if (!r.entry) return;
    Editor.setBank(r.bank, true);
    changed();
    Base.toast("הניסוח נמחק מהמאגר שלי. מה שכבר נכתב בתוכניות נשאר.", [{ label: "↩ ביטול", run: function () {
      Editor.setBank(Core.bank.restore(bank(), r.entry, r.at));
      changed();
    } }]);
  }

  function edit(id) {
    var e = find(id);
    if (!e) return;
    keep({ k: e.k, d: e.d, r: e.r, t: e.t, m: e.m, edit: e.id });
  }

  function pick(id) {
    var e = find(id), job = picking;
    if (!e || !job) return;
    picking = null;
    Base.close("bankDlg");
    job.run(e);
  }

  // ---- files ---------------------------------------------------------------------

  function two(n) { return n < 10 ? "0" + n : String(n); }

  function exportFile() {
    if (!bank().items.length) { Base.toast("המאגר שלך עוד ריק: אין מה לשמור בקובץ.", null, true); return; }
    var t = new Date();
    var name = "המאגר שלי " + two(t.getDate()) + "-" + two(t.getMonth() + 1) + "-" + t.getFullYear();
    Base.api("/api/backupfile", { name: name, data: Core.bank.exportDoc(bank()) }).then(function () {
      Base.toast("המאגר נשמר בקובץ בתיקייה " + Markup.OUT_FOLDER + ". אפשר להעביר אותו לעמיתה, והיא מוסיפה אותו למאגר שלה.");
    }, function (e) { Base.toast(e.message, null, true); });
  }

  function importFile(file) {
    if (file.size > 20 * 1024 * 1024) { Base.toast(NOT_BANK, null, true); return; }
    file.text().then(function (text) {
      if (!Editor.arrived()) return;
      var r = Core.bank.importText(bank(), text);
      if (r.error) { Base.toast(r.error, null, true); return; }
      if (!r.added) {
        Base.toast(r.present === 1 ? "הניסוח שבקובץ כבר נמצא במאגר שלך." : "כל הניסוחים שבקובץ כבר נמצאים במאגר שלך.");
        return;
      }
      Editor.setBank(r.bank, true);
      changed();
      var msg = (r.added === 1 ? "נוסף למאגר ניסוח אחד מהקובץ." : "נוספו למאגר " + r.added + " ניסוחים מהקובץ.") +
        (r.present ? " " + (r.present === 1 ? "ניסוח אחד כבר היה במאגר ולא נוסף שוב." : r.present + " ניסוחים כבר היו במאגר ולא נוספו שוב.") : "") +
        (r.left ? " " + r.left + " לא נכנסו: במאגר אפשר לשמור עד " + Core.bank.MAX + " ניסוחים." : "");
      Base.toast(msg);
    }, function () { Base.toast(NOT_BANK, null, true); });
  }

  // The bank changed (here, in another window, or by an import): the
  // dialog's list and what the plan's areas show of it.
  function changed() {
    if (!$("bankDlg").hidden) drawList();
    if (typeof Areas !== "undefined" && Areas.refreshBank) Areas.refreshBank();
  }

  $("bankBtn").addEventListener("click", function () { open(); });
  $("kpSave").addEventListener("click", saveKept);
  $("bankQ").addEventListener("input", drawList);
  $("bankK").addEventListener("change", drawList);
  $("bankD").addEventListener("change", drawList);
  $("bankList").addEventListener("click", function (ev) {
    var b = ev.target.closest && ev.target.closest("button"), row = b && b.closest("[data-bid]");
    if (!row) return;
    var id = row.getAttribute("data-bid");
    if (b.hasAttribute("data-bpick")) pick(id);
    else if (b.hasAttribute("data-bedit")) edit(id);
    else if (b.hasAttribute("data-bdel")) remove(id);
  });
  $("bankExp").addEventListener("click", exportFile);
  $("bankImp").addEventListener("click", function () { $("bankFile").value = ""; $("bankFile").click(); });
  $("bankFile").addEventListener("change", function () {
    var f = $("bankFile").files && $("bankFile").files[0];
    if (f) importFile(f);
  });

  return { keep: keep, open: open, entries: entries, find: find, changed: changed, KIND: KIND };
})();
