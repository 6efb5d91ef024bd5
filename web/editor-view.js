// EditorView: the editor column (#main) of the main window as a whole: the
// panels of the current plan or the empty editor, the counts in the bottom
// bar, the three listeners on #main that send every editor event to its view
// by the data- attributes of its target (so they survive every redraw), the
// header's buttons, and the start of the page.
var EditorView = (function () {
  "use strict";
  var $ = Base.$, esc = Markup.esc;
  var DESC = "__TITLE__ (תוכנית חינוכית יחידנית) היא כלי למורות ולמורים להוראה מתקנת ולצוותי החינוך: " +
    "כותבים קו בסיס גולמי ומסמנים חוזקות וקשיים, והתוכנה מנסחת את קו הבסיס ואת מטרת העל, " +
    "בונה יעדים מדידים ודרכי עבודה לכל אחד מאנשי הצוות המטפל, ומפיקה מסמך מסודר להדפסה, ל-PDF ול-Word.";

  function allObjs(s) { var n = 0; s.areas.forEach(function (a) { n += a.objs.length; }); return n; }
  function motion() { return window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches ? "auto" : "smooth"; }

  // ---- the theme -------------------------------------------------------------

  // "light" or "dark": the settings' choice, or the system's preference.
  var prefersLight = window.matchMedia ? window.matchMedia("(prefers-color-scheme: light)") : null;
  function theme() {
    var t = Editor.data().set.theme;
    return t === "light" || t === "dark" ? t : (prefersLight && prefersLight.matches ? "light" : "dark");
  }
  function applyTheme() {
    document.documentElement.setAttribute("data-theme", theme());
  }
  applyTheme();
  if (prefersLight && prefersLight.addEventListener) prefersLight.addEventListener("change", applyTheme);

  // ---- the section list --------------------------------------------------------

  // The plan's sections in a short row that stays in view: details, staff,
  // each area, the accommodations, the review meetings.
  function navHtml(s) {
    var b = function (to, icon, text, label) {
      return '<button type="button" data-jump="' + esc(to) + '"' + (label ? ' aria-label="' + esc(label) + '"' : "") + ">" +
        '<span aria-hidden="true">' + esc(icon) + "</span> " + esc(text) + "</button>";
    };
    return b("det", "👤", "פרטים") + b("staff", "👥", "צוות") + s.areas.map(function (a, k) {
      var L = Core.dom(a.d);
      return L ? b(a.id, L.ic, (k + 1) + ". " + L.n) : "";
    }).join("") + b("ac", "🧩", "התאמות") + b("rv", "🗓", "פגישות הערכה");
  }

  function drawNav() {
    var s = Editor.plan(), nav = $("secs");
    if (s && nav) nav.innerHTML = navHtml(s);
  }

  function jump(to) {
    if (to === "det" || to === "staff" || to === "rv" || to === "ac") {
      var sec = to === "det" ? $("det") : to === "rv" ? $("rvSec") : to === "ac" ? $("acSec") : $("stfH").closest("section");
      sec.scrollIntoView({ behavior: motion(), block: "start" });
      var f = to === "det" ? $("fName") : sec.querySelector("input, select, button");
      if (f) f.focus({ preventScroll: true });
      return;
    }
    Areas.jump(to);
  }

  // The header's height, so the section list and the jumps clear it.
  var top = document.querySelector(".top");
  function noteTop() { document.documentElement.style.setProperty("--toph", top.offsetHeight + "px"); }
  if (top && typeof ResizeObserver === "function") new ResizeObserver(noteTop).observe(top);

  // Redraws the whole editor for the current plan.
  function draw() {
    var s = Editor.plan(), m = $("main");
    if (!s) {
      m.innerHTML = '<section class="box empty"><h2 class="big">Pravik</h2>' +
        "<p>כותבים קו בסיס גולמי ובוחרים מטרה, והתוכנה מנסחת את התוכנית ובונה יעדים ודרכי עבודה לכל אחד מהצוות.</p>" +
        '<button type="button" class="gold" id="newBtn3">➕ תוכנית חדשה</button></section>';
      return;
    }
    m.innerHTML = '<nav class="secs" id="secs" aria-label="חלקי התוכנית"></nav>' + Details.html(s) +
      '<section class="box" aria-labelledby="stfH"><div class="bh"><h2 id="stfH">👥 הצוות המטפל</h2>' +
      '<span class="hint">לכל אחד מהם ייכתבו דרכי עבודה</span></div><div id="staff"></div>' +
      '<button type="button" id="addStf">➕ איש צוות</button></section>' +
      '<section class="box" aria-labelledby="domH"><div class="bh"><h2 id="domH">🎯 התחומים, המטרות והיעדים</h2>' +
      '<span class="tools"><button type="button" class="small" id="foldAll">קיפול כל התחומים</button>' +
      '<button type="button" class="small" id="openAll">פתיחת כל התחומים</button></span></div>' +
      '<div id="areas"></div><button type="button" class="gold" id="addArea">➕ הוספת תחום</button></section>' +
      Accom.html(s) + Reviews.html(s) +
      '<div class="bar" id="bar"><span id="barInfo"></span><span class="bb">' +
      '<button type="button" class="gold" data-out="pv">👁 תצוגה</button>' +
      '<button type="button" data-out="print">🖨️ הדפסה</button>' +
      '<button type="button" data-out="pdf">📄 PDF</button>' +
      '<button type="button" data-out="word">📝 Word</button></span></div>';
    Staff.draw();
    Areas.draw();
    info();
    Base.hideEmoji(m);
  }

  // The counts in the bottom bar.
  function info() {
    var s = Editor.plan(), el = $("barInfo");
    if (!s || !el) return;
    drawNav();
    Reviews.drawAreaSummaries();
    if (!s.areas.length) { el.textContent = "מוסיפים תחום כדי להתחיל."; return; }
    el.textContent = Markup.count(s.areas.length, "areas") + " · " + Markup.count(allObjs(s), "objs") + " · " +
      Markup.count(s.staff.length, "staff");
  }

  // ---- the three listeners on #main ----------------------------------------------

  function onInput(ev) {
    var el = ev.target;
    if (!Editor.plan() || !el.getAttribute) return;
    if (el.hasAttribute("data-k")) return Details.setDetail(el);
    var f = el.getAttribute("data-f");
    if (f === "label" || f === "name") return Staff.setText(el, f);
    if (Reviews.owns(el)) return Reviews.input(el);
    if (Accom.owns(el)) return Accom.input(el);
    var ctx = Areas.context(el);
    if (ctx && !Areas.input(el, ctx)) Objectives.input(el, ctx);
  }

  function onChange(ev) {
    var el = ev.target;
    if (!Editor.plan() || !el.getAttribute) return;
    if (el.hasAttribute("data-k")) return Details.setDetail(el);
    if (el.name === "fG") return Details.setGender(el.value);
    if (el.getAttribute("data-f") === "role") return Staff.changeRole(el);
    if (Reviews.owns(el)) return Reviews.input(el);
    if (Accom.owns(el)) return Accom.input(el);
    var ctx = Areas.context(el);
    if (!ctx) return;
    if (el.getAttribute("data-af") === "goalI") Areas.chooseGoal(el, ctx);
    else if (el.hasAttribute("data-addlib")) Objectives.addLib(el, ctx);
  }

  var BUTTONS = {
    nextBtn: function () { PlanList.nextYear(); },
    dupBtn: function () { PlanList.duplicate(); },
    delBtn: function () { PlanList.remove(); },
    nStyle: function () { Details.styleNotes(); },
    nUndo: function () { Details.undoNotes(); },
    addStf: function () { Staff.add(); },
    addArea: function () { Areas.openPicker(); },
    foldAll: function () { Areas.foldAll(true); },
    openAll: function () { Areas.foldAll(false); }
  };

  function onClick(ev) {
    var b = ev.target.closest && ev.target.closest("button");
    if (!b || b.disabled) return;
    if (b.id === "newBtn3") { PlanList.newPlan(); return; }
    if (!Editor.plan()) return;
    if (Object.prototype.hasOwnProperty.call(BUTTONS, b.id)) return BUTTONS[b.id]();
    if (b.hasAttribute("data-out")) return Output.out(b.getAttribute("data-out"));
    if (b.hasAttribute("data-jump")) return jump(b.getAttribute("data-jump"));
    if (b.hasAttribute("data-rm")) return Staff.remove(b);
    if (Reviews.owns(b)) return Reviews.click(b);
    if (Accom.owns(b)) return Accom.click(b);
    var ctx = Areas.context(b);
    if (ctx) Areas.click(b, ctx);
  }

  var m = $("main");
  m.addEventListener("input", onInput);
  m.addEventListener("change", onChange);
  m.addEventListener("click", onClick);

  // ---- the header and the start ----------------------------------------------------

  $("pvBtn").addEventListener("click", function () { Output.out("pv"); });
  $("printBtn").addEventListener("click", function () { Output.out("print"); });
  $("wordBtn").addEventListener("click", function () { Output.out("word"); });
  $("setBtn").addEventListener("click", function () { Settings.open(); });
  $("backupBtn").addEventListener("click", function () { Backups.open(); });
  $("aboutBtn").addEventListener("click", function () { Base.showAbout(false); });
  $("updTop").addEventListener("click", function () { Base.showAbout(false); $("updBtn").click(); });

  // The common commands from the keyboard (by key position, so any layout works).
  Base.shortcuts([
    { keys: "Alt+N", code: "KeyN", alt: true, label: "תוכנית חדשה", run: function () { PlanList.newPlan(); } },
    { keys: "Alt+V", code: "KeyV", alt: true, label: "תצוגה מקדימה", run: function () { Output.out("pv"); } },
    { keys: "Ctrl+P", code: "KeyP", ctrl: true, label: "הדפסה", run: function () { Output.out("print"); } },
    { keys: "Ctrl+F", code: "KeyF", ctrl: true, label: "חיפוש ברשימת התוכניות", run: function () { $("find").focus(); $("find").select(); } }
  ]);
  Base.hideEmoji(document);

  Base.start(DESC, { firstRunDone: function () { if (!Editor.data().students.length) PlanList.newPlan(); } }).then(function (st) {
    Editor.load(Core.normalize(st && st.data != null ? st.data : null), st);
    applyTheme();
    PlanList.drawAll();
  }, function (e) {
    Base.toast(e.message, null, true);
  });

  return { draw: draw, info: info, applyTheme: applyTheme };
})();
