// Reviews: the plan's review meetings (mid-year and year-end) below the
// domains: the meeting that is due next, each meeting's date, participants
// (parents among them), summary and decisions, and removing a meeting with an
// undo. The year-end meeting offers each area's year-end summary, the same
// text the area block shows; typing in one copy rewrites the other in place.
// Typing never redraws the section.
var Reviews = (function () {
  "use strict";
  var esc = Markup.esc;
  var KIND = { mid: "פגישת אמצע שנה", end: "פגישת סוף שנה" };
  var DUE = { mid: "פגישת אמצע השנה", end: "פגישת סוף השנה" };

  function owns(el) { return !!(el.closest && el.closest("#rvSec")); }

  function dueText(s) {
    var d = typeof Core.dueReview === "function" ? Core.dueReview(s, Core.ymd()) : null;
    if (!d) return "";
    return (d.overdue ? "⏰ מועד " + DUE[d.kind] + " עבר" : "🗓 הבאה בתור: " + DUE[d.kind]) + (d.date ? " (" + Core.dmy(d.date) + ")" : "");
  }

  function areaSummaries(s) {
    if (!s.areas.length) return "";
    return '<div class="rvsum"><span class="cap">סיכומי התחומים לסוף השנה <small>(אותו סיכום שמופיע בתחום)</small></span>' +
      s.areas.map(function (a, k) {
        var L = Core.dom(a.d), fid = "rs-" + esc(a.id);
        return '<label class="fld" for="' + fid + '"><span class="sub">' + (k + 1) + ". " + esc(L ? L.n : "") + "</span></label>" +
          '<textarea id="' + fid + '" data-asumm="' + esc(a.id) + '" maxlength="2000" rows="2">' + Markup.taText(a.summary || "") + "</textarea>";
      }).join("") + "</div>";
  }

  function meetingHtml(r, s) {
    var id = esc(r.id), f = function (n) { return "rv-" + id + "-" + n; };
    return '<div class="rv" data-rvid="' + id + '" data-rvkind="' + esc(r.kind) + '"><div class="rvh"><h3>' + esc(KIND[r.kind] || KIND.mid) + "</h3>" +
      '<button type="button" class="x" data-rvrm title="מחיקת הפגישה" aria-label="מחיקת הפגישה">×</button></div>' +
      '<div class="rvg"><label class="fld"><span class="sub">תאריך</span><input type="date" data-rf="date" value="' + esc(r.date) + '"></label>' +
      '<label class="fld"><span class="sub">משתתפים</span><input type="text" data-rf="people" maxlength="300" placeholder="למשל: המורה, המחנכת, היועצת" value="' + esc(r.people) + '"></label>' +
      '<label class="chk"><input type="checkbox" data-rf="parents"' + (r.parents ? " checked" : "") + "> ההורים השתתפו</label></div>" +
      '<label class="fld" for="' + f("s") + '"><span class="sub">סיכום הפגישה</span></label>' +
      '<textarea id="' + f("s") + '" data-rf="summary" maxlength="3000" rows="3">' + Markup.taText(r.summary) + "</textarea>" +
      '<label class="fld" for="' + f("d") + '"><span class="sub">החלטות</span></label>' +
      '<textarea id="' + f("d") + '" data-rf="decisions" maxlength="3000" rows="2">' + Markup.taText(r.decisions) + "</textarea>" +
      (r.kind === "end" ? areaSummaries(s) : "") + "</div>";
  }

  function inner(s) {
    var list = Array.isArray(s.reviews) ? s.reviews : [];
    return '<div class="bh"><h2 id="rvH">🗓 פגישות הערכה</h2><span class="hint" data-rvdue>' + esc(dueText(s)) + "</span></div>" +
      (list.length ? list.map(function (r) { return meetingHtml(r, s); }).join("") :
        '<p class="hint">עוד לא נרשמה פגישה. רושמים כאן את פגישת אמצע השנה ואת פגישת סוף השנה.</p>') +
      '<div class="row"><button type="button" data-rvadd="mid">➕ פגישת אמצע שנה</button>' +
      '<button type="button" data-rvadd="end">➕ פגישת סוף שנה</button></div>';
  }

  // The section of the current plan, for the editor's column.
  function html(s) {
    return '<section class="box" id="rvSec" aria-labelledby="rvH">' + inner(s) + "</section>";
  }

  function draw() {
    var s = Editor.plan(), sec = document.getElementById("rvSec");
    if (!s || !sec) return;
    sec.innerHTML = inner(s);
    Base.hideEmoji(sec);
  }

  // Every copy of an area's summary but the one being typed in gets the text.
  function syncSummary(areaId, text, except) {
    document.querySelectorAll('[data-asumm="' + CSS.escape(areaId) + '"]').forEach(function (el) {
      if (el !== except && el.value !== text) el.value = text;
    });
  }

  // After areas were added, removed or moved: the year-end meetings' list of
  // area summaries follows, and nothing else in the section is drawn again.
  function drawAreaSummaries() {
    var s = Editor.plan();
    if (!s) return;
    var ids = s.areas.map(function (a) { return a.id; }).join(" ");
    document.querySelectorAll('#rvSec .rv[data-rvkind="end"]').forEach(function (box) {
      var sum = box.querySelector(".rvsum");
      var have = sum ? Array.prototype.map.call(sum.querySelectorAll("[data-asumm]"), function (t) { return t.getAttribute("data-asumm"); }).join(" ") : "";
      if (have === ids) return;
      if (sum) sum.remove();
      box.insertAdjacentHTML("beforeend", areaSummaries(s));
    });
  }

  function input(el) {
    var s = Editor.plan();
    if (!s) return;
    if (el.hasAttribute("data-asumm")) {
      var aid = el.getAttribute("data-asumm");
      if (Editor.update(s, Core.plan.setSummary(s, aid, el.value))) syncSummary(aid, el.value, el);
      return;
    }
    var f = el.getAttribute("data-rf"), box = el.closest("[data-rvid]");
    if (!f || !box) return;
    var v = f === "parents" ? el.checked : el.value;
    Editor.update(s, Core.plan.setReview(s, box.getAttribute("data-rvid"), f, v));
    if (f === "date") {
      var due = document.querySelector("[data-rvdue]");
      if (due) due.textContent = dueText(Editor.plan());
    }
  }

  function add(kind) {
    var s = Editor.plan(), next = Core.plan.addReview(s, kind, Core.ymd());
    if (!next) {
      Base.toast("בתוכנית אחת אפשר לרשום עד 6 פגישות הערכה.", null, true);
      return;
    }
    if (!Editor.update(s, next)) return;
    draw();
    var list = Editor.plan().reviews, r = list[list.length - 1];
    var d = r && document.querySelector('[data-rvid="' + CSS.escape(r.id) + '"] [data-rf="date"]');
    if (d) d.focus();
  }

  function remove(b) {
    var s = Editor.plan(), box = b.closest("[data-rvid]");
    if (!s || !box) return;
    var id = box.getAttribute("data-rvid"), list = s.reviews || [];
    var at = -1;
    list.forEach(function (r, i) { if (r.id === id) at = i; });
    if (at < 0 || !Editor.update(s, Core.plan.removeReview(s, id))) return;
    var gone = list[at];
    draw();
    Base.toast("הפגישה נמחקה.", [{ label: "↩ ביטול", run: function () {
      var now = Editor.still(s);
      if (!now) return;
      var back = Core.plan.restoreReview(now, gone, at);
      if (back && Editor.update(now, back) && Editor.isCurrent(now)) draw();
    } }]);
  }

  function click(b) {
    if (b.hasAttribute("data-rvadd")) return add(b.getAttribute("data-rvadd"));
    if (b.hasAttribute("data-rvrm")) return remove(b);
  }

  return { html: html, draw: draw, owns: owns, input: input, click: click, syncSummary: syncSummary, drawAreaSummaries: drawAreaSummaries };
})();
