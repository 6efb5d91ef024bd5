// Settings: the settings dialog (defaults for new plans, the orientation, the
// template, the window's theme, the integrative title) with the school logo, scaled and kept as a
// working copy until the settings are saved.
var Settings = (function () {
  "use strict";
  var $ = Base.$;
  var LOGO_MAX = 600;
  var logoWork = "";   // the logo the settings dialog will store on saving

  function radio(name, v) {
    var list = document.querySelectorAll('input[name="' + name + '"]');
    for (var i = 0; i < list.length; i++) list[i].checked = list[i].value === v;
  }
  function chosen(name) {
    var el = document.querySelector('input[name="' + name + '"]:checked');
    return el ? el.value : "";
  }

  // Shows or hides the logo preview and its remove button after the working copy.
  function showLogo() {
    var has = !!logoWork;
    var img = $("sLogoPv");
    if (has) img.src = logoWork;
    else img.removeAttribute("src");
    img.hidden = !has;
    $("sLogoX").hidden = !has;
  }

  function open() {
    if (!Editor.arrived()) return;
    var set = Editor.data().set;
    $("sSchool").value = set.school || "";
    $("sWriter").value = set.writer || "";
    $("sYear").value = set.year || "";
    radio("sWide", set.wide !== false ? "1" : "0");
    radio("sTpl", set.tpl || "std");
    $("sTitle").value = set.title || "";
    radio("sTheme", set.theme || "");
    logoWork = set.logo || "";
    showLogo();
    Base.open("setDlg");
  }

  function save() {
    if (!Editor.arrived()) return;
    var set = Core.settings({
      school: $("sSchool").value.trim(),
      writer: $("sWriter").value.trim(),
      year: $("sYear").value.trim(),
      wide: chosen("sWide") !== "0",
      tpl: chosen("sTpl") || "std",
      title: $("sTitle").value.trim(),
      logo: logoWork,
      theme: chosen("sTheme")
    });
    logoWork = "";
    Base.close("setDlg");
    Editor.setSettings(set, true);
    EditorView.applyTheme();
    Base.toast("ההגדרות נשמרו.");
  }

  // Scales the chosen picture so its longer side is at most 600 px (never
  // enlarging) and keeps it as a PNG data URL in the working copy.
  function loadLogo(file) {
    var url = URL.createObjectURL(file);
    var img = new Image();
    img.onload = function () {
      var w = img.naturalWidth, h = img.naturalHeight;
      var k = Math.min(1, LOGO_MAX / Math.max(w, h));
      var c = document.createElement("canvas");
      c.width = Math.max(1, Math.round(w * k));
      c.height = Math.max(1, Math.round(h * k));
      c.getContext("2d").drawImage(img, 0, 0, c.width, c.height);
      URL.revokeObjectURL(url);
      logoWork = c.toDataURL("image/png");
      showLogo();
    };
    img.onerror = function () {
      URL.revokeObjectURL(url);
      Base.toast("לא הצלחנו לקרוא את התמונה. נסו קובץ PNG או JPG.", null, true);
    };
    img.src = url;
  }

  $("sSave").addEventListener("click", save);
  $("sLogoBtn").addEventListener("click", function () { $("sLogoFile").click(); });
  $("sLogoFile").addEventListener("change", function () {
    var inp = $("sLogoFile"), f = inp.files && inp.files[0];
    // Emptied at once, so choosing the same file again loads it again.
    inp.value = "";
    if (f) loadLogo(f);
  });
  $("sLogoX").addEventListener("click", function () { logoWork = ""; showLogo(); });

  return { open: open };
})();
