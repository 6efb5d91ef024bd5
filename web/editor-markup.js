// Markup: the small builders the editor's views share. Every value placed
// into markup goes through Core.esc.
var Markup = (function () {
  "use strict";

  function esc(v) { return Core.esc(v); }

  // A textarea's content loses one leading line feed to the HTML parser.
  function taText(v) { return "\n" + esc(v); }

  // "1 תחום", "2 תחומים".
  function countWord(n, one, many) { return n + (n === 1 ? one : many); }

  // The output folder as the teacher's messages name it.
  var OUT_FOLDER = "\"מסמכים\\__TITLE__\"";

  return { esc: esc, taText: taText, countWord: countWord, OUT_FOLDER: OUT_FOLDER };
})();
