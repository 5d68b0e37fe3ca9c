/* The floor under the tool's fast read-all over TCP/IP: the same round trips with nothing
 * around them. It sends each frame of FRAMES (one a line, as the tool sent them; the bench
 * takes them from the tool's own trace), waits for the reply's line end, and goes on.
 *
 *   cli_client_floor HOST PORT FRAMES
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: %s HOST PORT FRAMES\n", argv[0]);
        return 2;
    }
    FILE* frames = fopen(argv[3], "rb");
    struct sockaddr_in device = {.sin_family = AF_INET, .sin_port = htons((unsigned short)atoi(argv[2]))};
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    const struct timeval wait = {.tv_sec = 3}; /* the tool's reply wait */
    if (frames == NULL || fd < 0 || inet_pton(AF_INET, argv[1], &device.sin_addr) != 1 ||
        connect(fd, (const struct sockaddr*)&device, sizeof device) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0) {
        perror(argv[0]);
        return 1;
    }
    char frame[1100], reply[4096];
    long steps = 0;
    while (fgets(frame, sizeof frame, frames) != NULL) {
        const size_t length = strlen(frame);
        if (send(fd, frame, length, MSG_NOSIGNAL) != (ssize_t)length) {
            perror(argv[0]);
            return 1;
        }
        ssize_t got = 0;
        while ((got = recv(fd, reply, sizeof reply, 0)) > 0 && memchr(reply, '\n', (size_t)got) == NULL) {
        }
        if (got <= 0) {
            fprintf(stderr, "%s: no reply to step %ld\n", argv[0], steps + 1);
            return 1;
        }
        ++steps;
    }
    printf("%ld round trips\n", steps);
    close(fd);
    fclose(frames);
    return 0;
}
