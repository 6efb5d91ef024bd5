// A plan's content for output: every text and list that the printed layouts
// (layout.js) and the Word model (docmodel.js) show, worked out once from the
// plan, the settings and the orientation (content). The result is a plain
// record of texts and lists, one part per template; the renderers only format
// it (markup and escaping, runs, cells, widths, shading). Also the helpers
// that go with it: details, intCols, restText and the credit line CREDIT.
// "var Core" makes the extended object this module's Core when loaded on its
// own in Node; in the page it is the same global object again.
var Core = (function (Core, LIB, PLAIN) {
  "use strict";

  var PLAN_TITLE = "תוכנית חינוכית יחידנית (תח״י)";
  var INT_TITLE = "תח״י אינטגרטיבי";
  // __SITEHOST__ is replaced by the program at start with the host of the maker's site.
  var CREDIT = "הופק בתוכנה החינמית \"Pravik\" של Torvane · __SITEHOST__";
  var SIGN = "חתימה:";
  var SIGN_DATE = "תאריך:";

  function pupilWord(st) { return st.g === "m" ? "התלמיד" : "התלמידה"; }

  function domName(d) {
    var dm = Core.dom(d);
    return dm ? dm.n : "";
  }

  // The official details that are filled, as [label, value] pairs: the short
  // ones (`short`) go into the details grid, the long ones (`long`) on lines
  // of their own.
  function official(st) {
    var cm = [Core.dmy(st.cmDate), st.cmDec].filter(function (x) { return x; }).join(" · ");
    var meet = [Core.dmy(st.meetDate), st.meetWho].filter(function (x) { return x; }).join(" · ");
    var keep = function (p) { return p[1] !== ""; };
    return {
      short: [
        ["מספר זהות", st.idn],
        ["תאריך לידה", Core.dmy(st.birth)],
        ["שעות תמיכה בשבוע", st.hours]
      ].filter(keep),
      long: [
        [Core.CMTE[st.cmK] || "החלטת הוועדה", st.cmK && !cm ? "התקיימה" : cm],
        ["ישיבת הצוות שאישרה את התוכנית", meet],
        ["הפגישה הבאה עם ההורים", Core.dmy(st.nextDate)]
      ].filter(keep)
    };
  }

  function has(o, k) { return !!o && Object.prototype.hasOwnProperty.call(o, k); }

  // A member's method for an objective; "" when there is none.
  function methOf(o, m) {
    var t = o.meth && o.meth[m.id];
    return typeof t === "string" ? t : "";
  }

  // The plan's details as [label, value] pairs, empty values left out.
  function details(st) {
    var period = Core.dmy(st.from);
    if (st.to) period += " עד " + Core.dmy(st.to);
    var all = [
      ["שם " + pupilWord(st), st.name],
      ["כיתה", st.grade],
      ["בית הספר", st.school],
      ["שנת הלימודים", st.year],
      ["תקופת התוכנית", st.from ? period : ""],
      ["תאריך הכתיבה", Core.dmy(st.date)],
      ["נכתב על ידי", st.writer]
    ];
    return all.filter(function (p) { return p[1] !== "" && p[1] != null; });
  }

  // Integrative columns: the first two non-parent members get columns of
  // their own; everybody else (parents included) shares "אחר".
  // Takes the staff list, or a plan holding it.
  function intCols(staff) {
    var list = Array.isArray(staff) ? staff : (staff && Array.isArray(staff.staff) ? staff.staff : []);
    var main = [], rest = [];
    list.forEach(function (m) {
      if (m.role !== "hr" && main.length < 2) main.push(m);
      else rest.push(m);
    });
    return { main: main, rest: rest };
  }

  // [label, method] of the rest members that have a method for this objective.
  function restText(o, rest) {
    var meth = (o && o.meth) || {};
    var out = [];
    (rest || []).forEach(function (m) {
      var t = meth[m.id];
      if (typeof t === "string" && t !== "") out.push([m.label, t]);
    });
    return out;
  }

  // The names of the members that have one, or the plan's writer.
  function teachersText(st) {
    var named = st.staff.filter(function (m) { return m.name; }).map(function (m) { return m.name; });
    return named.length ? named.join(", ") : st.writer;
  }

  // The accommodations by group, each text in the pupil's gender on one line
  // with its subjects as a labelled pair; groups without items left out,
  // null when the plan has none. `names` gives the group headings by key.
  function accPart(st, title, names) {
    var one = function (t) { return String(t).replace(/\s+/g, " ").trim(); };
    var groups = Core.ACC_GROUPS.map(function (gr) {
      var items = [];
      st.acc.forEach(function (a) {
        if (a.g !== gr.k) return;
        var t = one(Core.g(a.t, st)), subj = one(a.subj);
        if (t) items.push({ t: t, subj: subj ? ["מקצועות", subj] : null });
      });
      return { title: (names && names[gr.k]) || gr.n, items: items };
    }).filter(function (gr) { return gr.items.length; });
    return groups.length ? { title: title, groups: groups } : null;
  }

  // The standard template: the plan's head, one block per area with its
  // objectives as rows of cell texts under one header row, and the signatures.
  function stdPart(st, areas) {
    var staff = st.staff;
    var sig = staff.map(function (m) { return [Core.sname(m), SIGN, SIGN_DATE]; });
    if (!staff.some(function (m) { return m.role === "hr"; })) sig.push(["הורים", SIGN, SIGN_DATE]);
    var off = official(st);
    return {
      heading: PLAN_TITLE,
      school: st.school,
      year: st.year,
      details: details(st).concat(off.short),
      official: off.long,
      team: staff.length ? ["הצוות המטפל", staff.map(function (m) { return Core.sname(m); }).join(" · ")] : null,
      notes: st.notes ? ["רקע כללי", st.notes] : null,
      head: ["יעד"].concat(staff.map(function (m) { return "דרכי עבודה: " + Core.sname(m); }), ["מדד הצלחה", "מועד הערכה"]),
      areas: st.areas.map(function (a, k) {
        return {
          title: (k + 1) + ". " + areas[k].domain,
          base: ["קו בסיס", areas[k].base],
          goal: ["מטרת על", areas[k].goal],
          rows: a.objs.map(function (o, i) {
            return [(i + 1) + ". " + o.t].concat(staff.map(function (m) { return methOf(o, m); }), [o.m, o.when]);
          })
        };
      }),
      acc: accPart(st, Core.ACC_TITLE),
      signatures: sig
    };
  }

  // The integrative template: per area an information table of label/value
  // pairs and the objectives split into the main members' columns and
  // "אחר"; the accommodations; then the closing page's boxes and signatures.
  function intPart(st, s, areas) {
    var cols = intCols(st.staff);
    var teachers = teachersText(st);
    var sig = st.staff.filter(function (m) { return m.role !== "hr"; }).map(function (m) { return [Core.sname(m), SIGN, SIGN_DATE]; });
    sig.push(["חתימת הורים:", SIGN_DATE]);
    var off = official(st);
    return {
      heading: s.title || INT_TITLE,
      logo: s.logo,
      head: [
        ["יעדים", "דרכי הוראה", "בקרה והערכה", "הערות"],
        cols.main.map(function (m) { return m.label; }).concat(["אחר", "הערכה מעצבת", "הערכה מסכמת"])
      ],
      // The columns under "דרכי הוראה": one per main member and "אחר".
      ways: cols.main.length + 1,
      areas: st.areas.map(function (a, k) {
        return {
          // Rows of [label, value] pairs over six columns.
          info: [
            [["שם " + pupilWord(st) + ":", st.name], ["כיתה:", st.grade], ["שנה״ל:", st.year]],
            [["תחום:", areas[k].domain], ["מורה:", teachers]],
            [["קו בסיס:", areas[k].base]],
            [["מטרות על:", areas[k].goal]]
          ],
          rows: a.objs.map(function (o) {
            return {
              t: o.t,
              main: cols.main.map(function (m) { return methOf(o, m); }),
              rest: restText(o, cols.rest),
              summary: [o.m, o.when].filter(function (x) { return x; }).join(" · ")
            };
          }),
          // The year's cells of each row: the formative evaluation with the
          // latest entry, and the status (above the measure and time).
          year: a.objs.map(function (o) {
            return { formative: Core.formativeText ? Core.formativeText(o) : [], status: Core.summativeStatus ? Core.summativeStatus(o) : "" };
          })
        };
      }),
      // The closing page: the filled official details, then the two boxes
      // with what the teacher wrote in them.
      official: off.short.concat(off.long),
      acc: accPart(st, Core.ACC_TITLE),
      boxes: [["הערות ושינויים משמעותיים במהלך השנה", st.cNotes], ["המלצות", st.cRecs]],
      signatures: sig
    };
  }

  // ---- the parents' page ----

  function plainDomain(d) {
    return (PLAIN && PLAIN.dom && PLAIN.dom[d]) || domName(d);
  }

  // An objective in plain words: the library's plain wording while the
  // objective still reads as the library wrote it, else the teacher's text.
  function plainObj(a, o, st) {
    var L = Core.dom(a.d), lo = L && o.lib ? Core.byId(L.obj, o.lib) : null;
    var plain = lo && PLAIN && PLAIN.obj && PLAIN.obj[a.d] && PLAIN.obj[a.d][o.lib];
    return plain && o.t === Core.g(lo.t, st) ? Core.g(plain, st) : o.t;
  }

  // A member as the parents' page names them: "המחנכת (רונית)".
  function theMember(m) {
    var l = String(m.label || "");
    var t = l && l.charAt(0) !== "ה" ? "ה" + l : l;
    return m.name ? t + " (" + m.name + ")" : t;
  }

  function parentsPart(st, areas) {
    var who = Core.first(st.name) || pupilWord(st);
    var parents = st.staff.filter(function (m) { return m.role === "hr"; });
    var school = st.staff.filter(function (m) { return m.role !== "hr"; });
    var strengths = [];
    st.areas.forEach(function (a) {
      var D = Core.dom(a.d);
      a.str.forEach(function (i) {
        var t = D && D.str[i] !== undefined ? Core.g(D.str[i], st) : "";
        if (t && strengths.indexOf(t) < 0) strengths.push(t);
      });
      (a.ostr || []).forEach(function (o) {
        var t = Core.g(o, st).trim().replace(/[.]+$/, "");
        if (t && strengths.indexOf(t) < 0) strengths.push(t);
      });
    });
    var next = st.nextDate ? "הפגישה הבאה שלנו: " + Core.dmy(st.nextDate) + "." :
      st.to ? "ניפגש לסכם יחד את ההתקדמות עד " + Core.dmy(st.to) + "." : "";
    return {
      heading: "התוכנית של " + who + " – דף להורים",
      sub: [st.name, st.grade ? "כיתה " + st.grade : "", st.school, st.year].filter(function (x) { return x; }).join(" · "),
      intro: "הורים יקרים, כאן מסוכמת בקצרה התוכנית שבנינו בבית הספר עבור " + who +
        (st.year ? " לשנת הלימודים " + st.year : "") + ": במה " + who + " " + Core.g("[מצליח|מצליחה]", st) +
        ", על מה נעבוד, ומה אפשר לעשות יחד בבית.",
      strengths: strengths.length ? [Core.g("במה " + who + " כבר [מצליח|מצליחה]", st), strengths.map(function (t) { return who + " " + t; })] : null,
      areas: st.areas.map(function (a, k) {
        return {
          title: plainDomain(a.d),
          goal: ["המטרה לשנה", areas[k].goal],
          objs: a.objs.map(function (o) {
            var with_ = school.filter(function (m) { return methOf(o, m); }).map(theMember);
            var home = parents.map(function (m) { return methOf(o, m); }).filter(function (t) { return t; });
            return {
              t: plainObj(a, o, st),
              school: with_.length ? ["בבית הספר", "נעבוד על זה עם " + Core.list(with_) + "."] : null,
              home: home.length ? ["בבית אפשר", home.join(" ")] : null,
              when: o.when ? ["נבדוק", o.when] : null
            };
          })
        };
      }),
      acc: accPart(st, Core.g("ההתאמות ש" + who + " [מקבל|מקבלת] בבית הספר", st),
        { teach: "בשיעורים", test: "בבחינות ובבחנים" }),
      next: next,
      contact: st.writer ? "לשאלות ולשיחה אפשר לפנות אל " + st.writer + "." : ""
    };
  }

  // ---- a page for each staff member ----

  // One page per member who has a method anywhere: that member's own methods
  // per objective, with the measure and the date of assessment.
  function staffPart(st, areas) {
    var period = Core.dmy(st.from) + (st.to ? " עד " + Core.dmy(st.to) : "");
    var acc = accPart(st, Core.ACC_TITLE);
    return st.staff.map(function (m) {
      var blocks = [];
      st.areas.forEach(function (a, k) {
        var rows = [];
        a.objs.forEach(function (o, i) {
          var t = methOf(o, m);
          if (t) rows.push([(i + 1) + ". " + o.t, t, o.m, o.when]);
        });
        if (rows.length) blocks.push({ title: areas[k].domain, rows: rows });
      });
      return {
        id: m.id,
        title: "דף עבודה - " + Core.sname(m) + " - " + (st.name || "תלמיד"),
        heading: "דף עבודה: " + Core.sname(m),
        sub: [["שם " + pupilWord(st), st.name], ["כיתה", st.grade], ["תקופת התוכנית", st.from ? period : ""]]
          .filter(function (p) { return p[1]; }),
        head: ["יעד", "מה אני עושה", "מדד הצלחה", "מועד הערכה"],
        areas: blocks,
        // every member applies the accommodations, whatever the objectives
        acc: acc
      };
    }).filter(function (pg) { return pg.areas.length; });
  }

  // ---- the check before output ----

  // Sentences of a text, for finding the same sentence twice: cut at the
  // end marks and line feeds, blanks and punctuation evened out; short
  // fragments left out.
  function sentencesOf(t) {
    return String(t || "").split(/[.!?\n]+/).map(function (x) {
      return x.replace(/[\s,;:"'״׳()\-–]+/g, " ").trim();
    }).filter(function (x) { return x.split(" ").length >= 4; });
  }

  // What a supervisor would send back, in plan order: each fault a Hebrew
  // line and the place of the field that mends it (`at`: a detail key `k`;
  // an area `aid` with its field `f`, or a mark `chip` and `i`; an objective
  // `oid` with its field `f` or a member's method `sid`).
  function check(student) {
    var st = Core.student(student);
    var out = [];
    var add = function (msg, at) { out.push({ msg: msg, at: at }); };
    if (!st.to) add("חסר סוף תקופת התוכנית.", { k: "to" });
    if (Core.idCheck(st.idn) === "digit") add("ספרת הביקורת של מספר הזהות לא מתאימה. כדאי לבדוק את המספר.", { k: "idn" });
    if (Core.idCheck(st.idn) === "chars") add("במספר הזהות יש תווים שאינם ספרות.", { k: "idn" });
    var used = {};
    st.areas.forEach(function (a) {
      a.objs.forEach(function (o) {
        st.staff.forEach(function (m) { if (methOf(o, m)) used[m.id] = true; });
      });
    });
    st.areas.forEach(function (a) {
      var D = Core.dom(a.d), name = "\"" + domName(a.d) + "\"";
      if (a.baseAuto && !/[0-9]/.test(Core.baseOf(a, st))) {
        add("בתחום " + name + " קו הבסיס עדיין בנוסח האוטומטי ואין בו אף מספר (מדידה של המצב היום).", { aid: a.id, f: "base" });
      }
      (D && D.contra || []).forEach(function (pair) {
        if (a.str.indexOf(pair[0]) >= 0 && a.dif.indexOf(pair[1]) >= 0) {
          add("בתחום " + name + " סומנו יחד חוזקה וקושי שסותרים זה את זה: \"" + Core.g(D.str[pair[0]], st) + "\" ו\"" +
            Core.g(D.dif[pair[1]][0], st) + "\".", { aid: a.id, chip: "d", i: pair[1] });
        }
      });
      var seen = {};
      var look = function (text, at) {
        sentencesOf(text).forEach(function (x) {
          if (seen[x]) { if (seen[x] !== true) { add("בתחום " + name + " אותו משפט חוזר יותר מפעם אחת: \"" + x + "\".", at); seen[x] = true; } }
          else seen[x] = at;
        });
      };
      look(Core.baseOf(a, st), { aid: a.id, f: "base" });
      look(Core.goalOf(a, st), { aid: a.id, f: "goal" });
      a.objs.forEach(function (o, i) {
        var which = "ביעד " + (i + 1) + " בתחום " + name;
        if (!o.m.trim()) add(which + " חסר מדד הצלחה.", { aid: a.id, oid: o.id, f: "m" });
        if (!o.when.trim()) add(which + " חסר מועד הערכה.", { aid: a.id, oid: o.id, f: "when" });
        // A method never written (no entry) is missing; an empty entry is
        // the teacher's choice of no method for that member.
        var missing = st.staff.filter(function (m) { return used[m.id] && !has(o.meth, m.id); });
        var any = st.staff.some(function (m) { return methOf(o, m).trim(); });
        if (!any && st.staff.length) {
          var first = missing[0] || st.staff[0];
          add(which + " אין אף דרך עבודה.", { aid: a.id, oid: o.id, sid: first.id });
        } else if (missing.length) {
          add(which + " " + (missing.length > 1 ? "חסרות דרכי עבודה של " : "חסרה דרך עבודה של ") +
            Core.list(missing.map(function (m) { return Core.sname(m); })) + ".", { aid: a.id, oid: o.id, sid: missing[0].id });
        }
        look(o.t, { aid: a.id, oid: o.id, f: "t" });
        st.staff.forEach(function (m) { look(methOf(o, m), { aid: a.id, oid: o.id, sid: m.id }); });
      });
    });
    st.staff.forEach(function (m) {
      if (used[m.id]) return;
      var a = st.areas.filter(function (x) { return x.objs.length; })[0];
      add("ל" + Core.sname(m) + " אין דרך עבודה באף יעד.", a ? { aid: a.id, oid: a.objs[0].id, sid: m.id } : { sid: m.id });
    });
    // Plan order: the details first, then area by area.
    var rank = function (f) {
      if (!f.at.aid) return -1;
      for (var i = 0; i < st.areas.length; i++) if (st.areas[i].id === f.at.aid) return i;
      return st.areas.length;
    };
    return out.map(function (f, i) { return [rank(f), i, f]; })
      .sort(function (x, y) { return x[0] - y[0] || x[1] - y[1]; })
      .map(function (x) { return x[2]; });
  }

  // The content of one plan for output, from the plan, the settings and the
  // orientation (anything but false is landscape; the integrative template
  // is always landscape). Both template parts are given; `tpl` says which
  // one the settings choose.
  function content(student, set, wide) {
    var st = Core.student(student);
    var s = Core.settings(set);
    var areas = st.areas.map(function (a) {
      return { domain: domName(a.d), base: Core.baseOf(a, st), goal: Core.goalOf(a, st) };
    });
    return {
      tpl: s.tpl,
      wide: s.tpl === "int" || wide !== false,
      // The printed title names a nameless pupil "תלמיד"; the Word title does not.
      title: { print: "תח״י - " + (st.name || "תלמיד"), word: "תח״י - " + st.name,
        parents: "דף להורים - " + (st.name || "תלמיד"), staff: "דפי עבודה לצוות - " + (st.name || "תלמיד") },
      author: st.writer,
      credit: CREDIT,
      std: stdPart(st, areas),
      int: intPart(st, s, areas),
      parents: parentsPart(st, areas),
      staff: staffPart(st, areas)
    };
  }

  Core.CREDIT = CREDIT;
  Core.details = details;
  Core.intCols = intCols;
  Core.restText = restText;
  Core.content = content;
  Core.check = check;
  return Core;
})(typeof Core !== "undefined" ? Core : require("./core.js"), typeof LIB !== "undefined" ? LIB : require("./lib.js"),
  typeof LIBPLAIN !== "undefined" ? LIBPLAIN : require("./lib-plain.js"));
if (typeof module !== "undefined" && module.exports) module.exports = Core;
