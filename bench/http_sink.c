/* The least an HTTP server can do, as the benchmarks' yardstick: listens on
 * 127.0.0.1 (a port of the system's choice, printed on the first line), serves
 * one keep-alive connection at a time, and answers
 *   any request with a body: the body read whole into memory, then
 *                            200 {"ok":true}
 *   GET /file:               the file named on the command line, read from
 *                            disk for every request, as the body
 *   anything else:           204.
 * No time limits, no checks: only what a transfer costs.
 *   http_sink [file]
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

static const char* file_path;

static int write_all(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w <= 0) return -1;
        p += w;
        n -= (size_t)w;
    }
    return 0;
}

static int read_all(int fd, char* p, size_t n) {
    while (n > 0) {
        ssize_t r = read(fd, p, n);
        if (r <= 0) return -1;
        p += r;
        n -= (size_t)r;
    }
    return 0;
}

static int send_file(int c) {
    int fd = open(file_path ? file_path : "/dev/null", O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) return -1;
    size_t n = (size_t)st.st_size;
    char* body = malloc(n ? n : 1);
    int ok = body && read_all(fd, body, n) == 0;
    close(fd);
    char head[160];
    int h = snprintf(head, sizeof head,
                     "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                     "Content-Length: %zu\r\n\r\n",
                     n);
    if (ok) ok = write_all(c, head, (size_t)h) == 0 && write_all(c, body, n) == 0;
    free(body);
    return ok ? 0 : -1;
}

/* Serves one connection until the client closes it. */
static void serve(int c) {
    static char buf[1 << 20];
    size_t have = 0;
    for (;;) {
        char* end;
        while (!(end = memmem(buf, have, "\r\n\r\n", 4))) {
            if (have == sizeof buf) return;
            ssize_t r = read(c, buf + have, sizeof buf - have);
            if (r <= 0) return;
            have += (size_t)r;
        }
        size_t head = (size_t)(end - buf) + 4;
        size_t length = 0;
        for (char* p = buf; p < end; p++) {
            if (*p == '\n' && strncasecmp(p + 1, "content-length:", 15) == 0) {
                length = strtoul(p + 16, NULL, 10);
                break;
            }
        }
        int get_file = strncmp(buf, "GET /file ", 10) == 0;
        size_t in_buf = have - head < length ? have - head : length;
        if (length > 0) {
            char* body = malloc(length);
            if (!body) return;
            memcpy(body, buf + head, in_buf);
            int ok = read_all(c, body + in_buf, length - in_buf) == 0;
            free(body);
            if (!ok) return;
        }
        memmove(buf, buf + head + in_buf, have - head - in_buf);
        have -= head + in_buf;
        static const char ok_answer[] =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 12\r\n\r\n"
            "{\"ok\":true}\n";
        static const char no_content[] = "HTTP/1.1 204 No Content\r\n\r\n";
        int failed = length > 0 ? write_all(c, ok_answer, sizeof ok_answer - 1)
                     : get_file ? send_file(c)
                                : write_all(c, no_content, sizeof no_content - 1);
        if (failed) return;
    }
}

int main(int argc, char** argv) {
    file_path = argc > 1 ? argv[1] : NULL;
    signal(SIGPIPE, SIG_IGN);
    int ls = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in a = {0};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (ls < 0 || bind(ls, (struct sockaddr*)&a, sizeof a) != 0 || listen(ls, 64) != 0 ||
        getsockname(ls, (struct sockaddr*)&a, &len) != 0) {
        perror("http_sink");
        return 1;
    }
    printf("%d\n", ntohs(a.sin_port));
    fflush(stdout);
    for (;;) {
        int c = accept4(ls, NULL, NULL, SOCK_CLOEXEC);
        if (c < 0) continue;
        int one = 1;
        setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        serve(c);
        close(c);
    }
}
