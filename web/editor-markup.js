// Markup: the small builders the editor's views share. Every value placed
// into markup goes through Core.esc.
var Markup = (function () {
  "use strict";

  function esc(v) { return Core.esc(v); }

  // A textarea's content loses one leading line feed to the HTML parser.
  function taText(v) { return "\n" + esc(v); }

  // "1 תחום", "2 תחומים".
  function countWord(n, one, many) { return n + (n === 1 ? one : many); }

  // Counts in Hebrew: "תוכנית אחת", "2 תוכניות"; "תחום אחד", "יעד אחד",
  // "איש צוות אחד" likewise.
  var COUNTS = {
    plans: ["תוכנית אחת", " תוכניות"],
    areas: ["תחום אחד", " תחומים"],
    objs: ["יעד אחד", " יעדים"],
    staff: ["איש צוות אחד", " אנשי צוות"],
    phrases: ["ניסוח אחד", " ניסוחים"]
  };
  function count(n, kind) {
    var w = COUNTS[kind];
    return n === 1 ? w[0] : n + w[1];
  }

  // The output folder as the teacher's messages name it.
  var OUT_FOLDER = "\"מסמכים\\__TITLE__\"";

  return { esc: esc, taText: taText, countWord: countWord, count: count, OUT_FOLDER: OUT_FOLDER };
})();
