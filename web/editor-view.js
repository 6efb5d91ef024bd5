// EditorView: the editor column (#main) of the main window as a whole: the
// panels of the current plan or the empty editor, the counts in the bottom
// bar, the three listeners on #main that send every editor event to its view
// by the data- attributes of its target (so they survive every redraw), the
// header's buttons, and the start of the page.
var EditorView = (function () {
  "use strict";
  var $ = Base.$;
  var DESC = "__TITLE__ (תוכנית חינוכית יחידנית) היא כלי למורות ולמורים להוראה מתקנת ולצוותי החינוך: " +
    "כותבים קו בסיס גולמי ומסמנים חוזקות וקשיים, והתוכנה מנסחת את קו הבסיס ואת מטרת העל, " +
    "בונה יעדים מדידים ודרכי עבודה לכל אחד מאנשי הצוות המטפל, ומפיקה מסמך מסודר להדפסה, ל-PDF ול-Word.";

  function allObjs(s) { var n = 0; s.areas.forEach(function (a) { n += a.objs.length; }); return n; }

  // Redraws the whole editor for the current plan.
  function draw() {
    var s = Editor.plan(), m = $("main");
    if (!s) {
      m.innerHTML = '<section class="box empty"><h2 class="big">Pravik</h2>' +
        "<p>כותבים קו בסיס גולמי ובוחרים מטרה, והתוכנה מנסחת את התוכנית ובונה יעדים ודרכי עבודה לכל אחד מהצוות.</p>" +
        '<button type="button" class="gold" id="newBtn3">➕ תוכנית חדשה</button></section>';
      return;
    }
    m.innerHTML = Details.html(s) +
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
    Staff.draw();
    Areas.draw();
    info();
  }

  // The counts in the bottom bar.
  function info() {
    var s = Editor.plan(), el = $("barInfo");
    if (!s || !el) return;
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
    var ctx = Areas.context(el);
    if (ctx && !Areas.input(el, ctx)) Objectives.input(el, ctx);
  }

  function onChange(ev) {
    var el = ev.target;
    if (!Editor.plan() || !el.getAttribute) return;
    if (el.hasAttribute("data-k")) return Details.setDetail(el);
    if (el.name === "fG") return Details.setGender(el.value);
    if (el.getAttribute("data-f") === "role") return Staff.changeRole(el);
    var ctx = Areas.context(el);
    if (!ctx) return;
    if (el.getAttribute("data-af") === "goalI") Areas.chooseGoal(el, ctx);
    else if (el.hasAttribute("data-addlib")) Objectives.addLib(el, ctx);
  }

  var BUTTONS = {
    dupBtn: function () { PlanList.duplicate(); },
    delBtn: function () { PlanList.remove(); },
    nStyle: function () { Details.styleNotes(); },
    nUndo: function () { Details.undoNotes(); },
    addStf: function () { Staff.add(); },
    addArea: function () { Areas.openPicker(); }
  };

  function onClick(ev) {
    var b = ev.target.closest && ev.target.closest("button");
    if (!b || b.disabled) return;
    if (b.id === "newBtn3") { PlanList.newPlan(); return; }
    if (!Editor.plan()) return;
    if (Object.prototype.hasOwnProperty.call(BUTTONS, b.id)) return BUTTONS[b.id]();
    if (b.hasAttribute("data-out")) return Output.out(b.getAttribute("data-out"));
    if (b.hasAttribute("data-rm")) return Staff.remove(b);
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

  Base.start(DESC, { firstRunDone: function () { if (!Editor.data().students.length) PlanList.newPlan(); } }).then(function (st) {
    Editor.load(Core.normalize(st && st.data != null ? st.data : null), st);
    PlanList.drawAll();
  }, function (e) {
    Base.toast(e.message, null, true);
  });

  return { draw: draw, info: info };
})();
