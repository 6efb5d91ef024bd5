/* The stand-in browser of the server tests under Wine: a Windows program that
 * records its arguments as it reads them from its command line (the C
 * runtime's splitting), one per line in UTF-8 and then an empty line, in
 * "<its name>.log" beside it, in one write. Given --print-to-pdf=<file> it
 * notes its process id in browser.pids and then acts by the file's name:
 * "hangfile" writes 600 bytes and waits 10 minutes, "hang" only waits,
 * "small" writes 499 bytes, "exact" 500, "none" nothing, "slow" waits 3 s
 * and writes 600, "pause" waits 0.3 s and writes 600, "squat" writes 600 and
 * puts "theirs" at the final name; any other name gets 600 bytes. */
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static void appendTo(const wchar_t* path, const char* bytes, DWORD n) {
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    WriteFile(h, bytes, n, &done, NULL);
    CloseHandle(h);
}

static void writeFile(const wchar_t* path, const char* bytes, DWORD n) {
    HANDLE h =
        CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) return;
    DWORD done = 0;
    if (n) WriteFile(h, bytes, n, &done, NULL);
    CloseHandle(h);
}

static void zeros(const wchar_t* path, DWORD n) {
    char buf[600] = {0};
    writeFile(path, buf, n);
}

int wmain(int argc, wchar_t** argv) {
    wchar_t self[MAX_PATH * 4];
    DWORD len = GetModuleFileNameW(NULL, self, MAX_PATH * 4);
    if (len < 4) return 1;
    wchar_t log[MAX_PATH * 4];
    wcscpy(log, self);
    wcscpy(log + len - 4, L".log");

    size_t cap = 16, used = 0;
    char* rec = malloc(cap);
    for (int i = 1; i < argc; ++i) {
        int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, NULL, 0, NULL, NULL);
        while (used + (size_t)n + 2 > cap) rec = realloc(rec, cap *= 2);
        WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, rec + used, n, NULL, NULL);
        used += (size_t)n - 1;
        rec[used++] = '\n';
    }
    while (used + 2 > cap) rec = realloc(rec, cap *= 2);
    rec[used++] = '\n';
    appendTo(log, rec, (DWORD)used);

    const wchar_t* out = NULL;
    for (int i = 1; i < argc; ++i)
        if (wcsncmp(argv[i], L"--print-to-pdf=", 15) == 0) out = argv[i] + 15;
    if (!out) return 0;

    wchar_t pids[MAX_PATH * 4];
    wcscpy(pids, self);
    wchar_t* slash = wcsrchr(pids, L'\\');
    wcscpy(slash ? slash + 1 : pids, L"browser.pids");
    char pid[32];
    int pn = wsprintfA(pid, "%lu\n", GetCurrentProcessId());
    appendTo(pids, pid, (DWORD)pn);

    if (wcsstr(out, L"hangfile")) {
        zeros(out, 600);
        Sleep(600000);
    } else if (wcsstr(out, L"hang")) {
        Sleep(600000);
    } else if (wcsstr(out, L"small")) {
        zeros(out, 499);
    } else if (wcsstr(out, L"exact")) {
        zeros(out, 500);
    } else if (wcsstr(out, L"none")) {
    } else if (wcsstr(out, L"slow")) {
        Sleep(3000);
        zeros(out, 600);
    } else if (wcsstr(out, L"pause")) {
        Sleep(300);
        zeros(out, 600);
    } else if (wcsstr(out, L"squat")) {
        zeros(out, 600);
        wchar_t final[MAX_PATH * 4];
        wcscpy(final, out);
        size_t fl = wcslen(final);
        if (fl > 9) final[fl - 9] = 0; /* without ".part.pdf" */
        writeFile(final, "theirs", 6);
    } else {
        zeros(out, 600);
    }
    return 0;
}
