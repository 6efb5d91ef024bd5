// Word writer benchmark: one large document (1000 paragraphs and a table of
// 500 rows by 6 columns) through makeDocx, the same with twice the rows, and
// the npm package "docx" building the same documents in the same run
// (bench/docx-npm-bench.js). Prints the times, our speed-up over the npm
// package and the growth from 500 to 1000 rows.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "docx/docx.hpp"
#include "docx/writer.hpp"

// posix_spawnp takes the environment as an argument; runNode passes this one, so node starts with
// the same variables as the benchmark.
extern char** environ;

namespace {

using pravik::docx::Doc;

// Escapes quotes, backslashes and line feeds only, which is enough for the texts built here; UTF-8
// bytes pass through unchanged. A text holding other control characters would need more cases to
// stay valid JSON.
std::string jsonText(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// The model the page would send for a long plan: headings, paragraphs with
// bold labels and coloured text, and one objectives table with a header row.
std::string largeModel(int paragraphs, int rows) {
    std::string m =
        R"({"title":"תח״י - בדיקת ביצועים","credit":"נכתב בתוכנת Pravik","wide":true,"blocks":[)";
    // The ~ delimiter is needed because the heading ends in a bracket followed by a quote, the
    // pair that would close a plain raw string too early.
    m += R"~({"t":"h1","runs":[{"text":"תוכנית חינוכית יחידנית (תח״י)"}]})~";
    for (int i = 0; i < paragraphs; ++i) {
        // A numbered heading goes before paragraphs 0, 50, 100 and so on, so 1000 paragraphs get
        // 20 headings.
        if (i % 50 == 0)
            m += R"(,{"t":"h2","runs":[{"text":")" + std::to_string(i / 50 + 1) +
                 R"(. קריאה והבנת הנקרא"}]})";
        // The number makes each paragraph's text different, and the line feed inside it makes the
        // writer split the run with a line break.
        m += R"(,{"t":"p","runs":[{"text":"קו בסיס: ","b":true,"color":"8A6414"},{"text":)" +
             jsonText("התלמידה קוראת מילים בודדות בקצב איטי ומתקשה בהבנת משפטים מורכבים " +
                      std::to_string(i) + ".\nהיא נעזרת בתמונות ובהקשר.") +
             R"(}]})";
    }
    // The six widths are percentages of the text width and add up to 100.
    m += R"(,{"t":"table","head":true,"keep":false,"widths":[22,20,20,20,10,8],"rows":[)";
    // The header row comes on top of the requested rows, so a model of 500 rows holds 501 in its
    // table.
    m += R"([{"paras":[[{"text":"יעד","b":true,"color":"FFFFFF"}]],"shade":"1D3A7A"})";
    for (const char* h :
         {"דרכי עבודה: מחנכת", "דרכי עבודה: יועצת", "דרכי עבודה: הורים", "מדד הצלחה", "מועד הערכה"})
        m += std::string(R"(,{"paras":[[{"text":")") + h +
             R"(","b":true,"color":"FFFFFF","size":9}]],"shade":"1D3A7A"})";
    m += "]";
    // Each row has one bold label cell, three identical cells and two short ones: six cells, to
    // match the six widths.
    for (int r = 0; r < rows; ++r) {
        const std::string n = std::to_string(r + 1);
        m += R"(,[{"paras":[[{"text":")" + n +
             R"(. תקרא טקסט קצר ותענה על שאלות","b":true}]],"shade":"F6F8FC"})";
        for (int c = 0; c < 3; ++c)
            m += R"(,{"paras":[[{"text":"תרגול יומי של קריאה בקול עם משוב מיידי","size":10}]]})";
        m +=
            R"(,{"paras":[[{"text":"80% הצלחה","size":10}]]},{"paras":[[{"text":"סוף מחצית","size":10}]]}])";
    }
    // Closes, in this order, the row list, the table block, the block list and the model.
    m += "]}]}";
    return m;
}

// Builds each size once and keeps it, so the timed code and the files given to node hold the same
// text. References stay valid when other sizes are added, because a map does not move its entries.
// There is no lock: call it from one thread.
const std::string& model(int rows) {
    static std::map<int, std::string> cache;
    auto [it, fresh] = cache.try_emplace(rows);
    if (fresh) it->second = largeModel(1000, rows);
    return it->second;
}

// Decoding happens before the loop, so only the writing is timed. A model that fails to decode
// throws at value() instead of giving a meaningless time.
void BM_makeDocx(benchmark::State& state) {
    const Doc doc = pravik::docx::decodeDoc(model(static_cast<int>(state.range(0)))).value();
    std::size_t size = 0;
    for (auto _ : state) {
        auto bytes = pravik::docx::makeDocx(doc);
        size = bytes->size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["docx_bytes"] = static_cast<double>(size);
}
// MinTime adds a further part to the benchmark's name after the row count, and main's lookups rely
// on the slash before it. Without that part, "BM_makeDocx/500/" would match nothing and the
// summary would see 0.
BENCHMARK(BM_makeDocx)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The JSON is decoded again on every pass, so this time covers the whole way from text to package;
// fetching the model stays outside the loop.
void BM_buildFromJSON(benchmark::State& state) {
    const std::string& json = model(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pravik::docx::buildFromJSON(json));
    state.counters["model_bytes"] = static_cast<double>(json.size());
}
BENCHMARK(BM_buildFromJSON)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Keeps the mean real time of every run, in milliseconds, by name.
class Keeper : public benchmark::ConsoleReporter {
  public:
    std::map<std::string, double> ms;
    // Colours are used only when standard output is a terminal, which keeps escape codes out of
    // redirected results.
    Keeper() : ConsoleReporter(isatty(1) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // Aggregates such as means over repetitions are skipped. The value comes in the run's
            // own unit, milliseconds because both benchmarks are registered that way; a later run
            // with the same name replaces the earlier one.
            if (r.run_type == Run::RT_Iteration) ms[r.benchmark_name()] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs `node bench/docx-npm-bench.js file...` and returns what it prints.
std::string runNode(const std::vector<std::string>& files) {
    const std::string script = std::string(PRAVIK_SOURCE_DIR) + "/bench/docx-npm-bench.js";
    std::vector<std::string> args = {"node", script};
    args.insert(args.end(), files.begin(), files.end());
    // The pointers lead into the strings of args, so args must not change between here and the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    // An empty result stands for every failure to start; main then finds no npm figures and prints
    // the hint instead.
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child's standard output becomes the write end of the pipe, while its standard error
    // still goes where ours goes.
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "node", &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must give up its own write end before reading: as long as it stays open, read
    // never reports the end and the loop below would hang.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[4096];
        for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
            out.append(buf, static_cast<std::size_t>(n));
        int status = 0;
        // Waiting comes after the pipe is drained, since a child with a full pipe could not
        // finish. The call collects the ended process; its status does not affect the result.
        waitpid(pid, &status, 0);
    }
    close(fds[0]);
    return out;
}

// Reads "rows=N ms=X" lines.
std::map<int, double> parseNode(const std::string& out) {
    std::map<int, double> ms;
    std::size_t p = 0;
    // Stepping one character past each match finds the next one. "rows=500 ms=812.5" stores 812.5
    // under 500; a match without both numbers is skipped.
    while ((p = out.find("rows=", p)) != std::string::npos) {
        int rows = 0;
        double t = 0;
        if (std::sscanf(out.c_str() + p, "rows=%d ms=%lf", &rows, &t) == 2) ms[rows] = t;
        ++p;
    }
    return ms;
}

}  // namespace

// Our benchmarks run to the end before node starts, so the two never compete for the processor.
// The summary comes last because it needs both sets of times.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();

    // The process id in the name keeps two benchmark runs at the same time out of each other's
    // files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("docx-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> files;
    for (int rows : {500, 1000}) {
        files.push_back((dir / ("model-" + std::to_string(rows) + ".json")).string());
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before node opens it.
        std::ofstream(files.back(), std::ios::binary) << model(rows);
    }
    const std::string nodeOut = runNode(files);
    std::filesystem::remove_all(dir);
    std::cout << nodeOut;
    const auto npm = parseNode(nodeOut);

    // Returns the first stored time whose name starts with the prefix, or 0 when that benchmark
    // did not run, for instance because a filter left it out. The tests for more than 0 below
    // depend on this.
    auto ours = [&](const std::string& prefix) {
        for (const auto& [name, ms] : keeper.ms)
            if (name.starts_with(prefix)) return ms;
        return 0.0;
    };
    const double make500 = ours("BM_makeDocx/500/"), make1000 = ours("BM_makeDocx/1000/");
    const double make2000 = ours("BM_makeDocx/2000/"), json500 = ours("BM_buildFromJSON/500/");
    std::printf("\n1000 paragraphs, table 500 x 6:\n");
    std::printf("  makeDocx           %8.2f ms\n", make500);
    std::printf("  buildFromJSON      %8.2f ms (decoding included)\n", json500);
    if (npm.count(500) && make500 > 0) {
        std::printf("  npm docx           %8.2f ms\n", npm.at(500));
        std::printf("  speed-up over npm  %8.1f x (makeDocx), %.1f x (buildFromJSON); goal 5 x\n",
                    npm.at(500) / make500, npm.at(500) / json500);
    } else {
        std::printf("  npm docx: no figures (is node on PATH and the docx package installed?)\n");
    }
    // The 1000 paragraphs are in both documents, so even a writer with linear cost shows less than
    // 2 x here.
    if (make500 > 0 && make1000 > 0) {
        std::printf("twice the rows (1000): makeDocx %.2f ms, %.2f x the time of 500 rows",
                    make1000, make1000 / make500);
        if (npm.count(1000))
            std::printf("; npm docx %.2f ms, %.2f x", npm.at(1000), npm.at(1000) / npm.at(500));
        std::printf("\n");
    }
    // For example, 40, 60 and 100 ms give added costs of 20 and 40 ms, printed as 2.00 x.
    if (make500 > 0 && make1000 > 0 && make2000 > 0) {
        // The paragraphs stay the same, so linear growth shows in the cost of
        // the added rows: 1000 more rows should cost twice what 500 more did.
        std::printf(
            "added rows: 500 -> 1000 costs %.2f ms, 1000 -> 2000 costs %.2f ms (%.2f x; linear: 2 "
            "x)\n",
            make1000 - make500, make2000 - make1000, (make2000 - make1000) / (make1000 - make500));
    }
    return 0;
}
