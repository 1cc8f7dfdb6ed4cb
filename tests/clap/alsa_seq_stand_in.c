/* Preloaded into Qtractor by the Qtractor session test. Qtractor refuses to
 * start its audio engine without the ALSA sequencer device, which containers
 * and CI machines lack; the test uses no MIDI, so this library answers the
 * sequencer calls Qtractor makes with an empty sequencer: no clients, no
 * ports to list, no events ever. Every other ALSA call goes to the real
 * library. */
#include <errno.h>
#include <poll.h>
#include <unistd.h>

/* Answers ALSA sequencer calls with a sequencer that has nothing in it. The open call returns the
   address of a static int as the handle, and no call ever reads through it. Enumeration calls fail
   at once, so lists come back empty. Input calls report that nothing is waiting. Poll setup hands
   out the read end of a pipe that nothing writes to. All other calls succeed without doing
   anything. The only state that changes is the pipe, created once, and the port counter. */
typedef struct snd_seq snd_seq_t;

static int handle;
/* A pipe nobody writes to: the sequencer's poll descriptor never wakes. */
static int quiet[2] = {-1, -1};
/* Port numbers count up from 0 for each create call. Deleting a port frees nothing, so a number is
   never handed out twice. */
static int nextPort = 0;

int snd_seq_open(snd_seq_t** seq, const char* name, int streams, int mode) {
    (void)name, (void)streams, (void)mode;
    /* The pipe is made on the first open only. Close leaves it open, so every later open shares
       it. If pipe fails, its errno comes back negated, the way ALSA calls report errors. */
    if (quiet[0] < 0 && pipe(quiet) != 0) return -errno;
    *seq = (snd_seq_t*)&handle;
    return 0;
}
int snd_seq_close(snd_seq_t* seq) { return (void)seq, 0; }
/* Every handle reports the same client number. */
int snd_seq_client_id(snd_seq_t* seq) { return (void)seq, 128; }
int snd_seq_set_client_name(snd_seq_t* seq, const char* name) { return (void)seq, (void)name, 0; }
int snd_seq_create_simple_port(snd_seq_t* seq, const char* name, unsigned caps, unsigned type) {
    (void)seq, (void)name, (void)caps, (void)type;
    return nextPort++;
}
int snd_seq_delete_simple_port(snd_seq_t* seq, int port) { return (void)seq, (void)port, 0; }
int snd_seq_alloc_queue(snd_seq_t* seq) { return (void)seq, 0; }
int snd_seq_free_queue(snd_seq_t* seq, int queue) { return (void)seq, (void)queue, 0; }
int snd_seq_control_queue(snd_seq_t* seq, int queue, int type, int value, void* event) {
    return (void)seq, (void)queue, (void)type, (void)value, (void)event, 0;
}
int snd_seq_drain_output(snd_seq_t* seq) { return (void)seq, 0; }
int snd_seq_drop_input(snd_seq_t* seq) { return (void)seq, 0; }
int snd_seq_drop_output(snd_seq_t* seq) { return (void)seq, 0; }
/* Sets the event to null and returns -EAGAIN, so a caller that reads until the queue is empty
   stops on its first call. */
int snd_seq_event_input(snd_seq_t* seq, void** event) {
    (void)seq;
    *event = 0;
    return -EAGAIN;
}
int snd_seq_event_input_pending(snd_seq_t* seq, int fetch) { return (void)seq, (void)fetch, 0; }
int snd_seq_event_output(snd_seq_t* seq, void* event) { return (void)seq, (void)event, 0; }
int snd_seq_event_output_direct(snd_seq_t* seq, void* event) { return (void)seq, (void)event, 0; }
/* -ENOENT makes lookups of any client or port fail, which fits the empty client list. */
int snd_seq_get_any_client_info(snd_seq_t* seq, int client, void* info) {
    return (void)seq, (void)client, (void)info, -ENOENT;
}
int snd_seq_get_any_port_info(snd_seq_t* seq, int client, int port, void* info) {
    return (void)seq, (void)client, (void)port, (void)info, -ENOENT;
}
int snd_seq_get_port_info(snd_seq_t* seq, int port, void* info) { return (void)seq, (void)port, (void)info, 0; }
int snd_seq_set_port_info(snd_seq_t* seq, int port, void* info) { return (void)seq, (void)port, (void)info, 0; }
int snd_seq_get_queue_status(snd_seq_t* seq, int queue, void* status) {
    return (void)seq, (void)queue, (void)status, 0;
}
int snd_seq_get_queue_tempo(snd_seq_t* seq, int queue, void* tempo) { return (void)seq, (void)queue, (void)tempo, 0; }
int snd_seq_set_queue_tempo(snd_seq_t* seq, int queue, void* tempo) { return (void)seq, (void)queue, (void)tempo, 0; }
int snd_seq_set_queue_timer(snd_seq_t* seq, int queue, void* timer) { return (void)seq, (void)queue, (void)timer, 0; }
/* Matches snd_seq_poll_descriptors, which fills exactly one descriptor. */
int snd_seq_poll_descriptors_count(snd_seq_t* seq, short events) { return (void)seq, (void)events, 1; }
int snd_seq_poll_descriptors(snd_seq_t* seq, struct pollfd* fds, unsigned space, short events) {
    (void)seq;
    /* When the caller gives no room, nothing is written and the count is 0. */
    if (space < 1) return 0;
    /* Only the read end is handed out. Since no one writes to it, poll on this descriptor only
       ever ends by timeout. */
    fds[0].fd = quiet[0];
    fds[0].events = events;
    fds[0].revents = 0;
    return 1;
}
/* Returning -ENOENT on the first query ends client, port and subscriber loops before they start. */
int snd_seq_query_next_client(snd_seq_t* seq, void* info) { return (void)seq, (void)info, -ENOENT; }
int snd_seq_query_next_port(snd_seq_t* seq, void* info) { return (void)seq, (void)info, -ENOENT; }
int snd_seq_query_port_subscribers(snd_seq_t* seq, void* subs) { return (void)seq, (void)subs, -ENOENT; }
int snd_seq_remove_events(snd_seq_t* seq, void* remove) { return (void)seq, (void)remove, 0; }
int snd_seq_subscribe_port(snd_seq_t* seq, void* sub) { return (void)seq, (void)sub, 0; }
int snd_seq_unsubscribe_port(snd_seq_t* seq, void* sub) { return (void)seq, (void)sub, 0; }
