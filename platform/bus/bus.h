// The desktop bus: the desktop that the processes of one user share. A desktop is a directory
// named by a desktop id under the user's run-time directory ($XDG_RUNTIME_DIR/qvdesktop/<id>, or
// /tmp/qvdesktop-<uid>/<id> when XDG_RUNTIME_DIR is unset), owned by the user with mode 0700 at
// every level the bus creates; anything else is refused. There is no daemon: the shared tables
// are files in the directory, changed under an flock on <dir>/lock:
//   blocks/<n>     the process (pid) holding window handles n*256 .. n*256+255, created O_EXCL;
//   windows/<pid>  that process's top-level windows (handle, class, title, visible, enabled),
//                  rewritten through a temporary file and a rename whenever one changes;
//   atoms          the global atom table (value, count, name), which also makes registered
//                  window messages the same in every process;
//   <pid>.sock     the process's listening Unix socket.
// A process that is gone (its pid no longer lives or is a zombie, or its socket refuses) is cleaned
// out by the next process that meets its entries, so a dead process leaves no window behind. Every
// connection, accepted or made, is checked with the peer's credentials: another user is refused.
//
// Messages to a window of another process travel over a stream connection to its socket, one per
// pair of processes and direction, as length-prefixed frames (send, post, reply). lParam is
// marshalled by the payload kind declared for the message (DeclareMessagePayload); the frame
// carries the kind, so the receiver needs no declaration. Text and in-out buffers travel with a
// send only (a post of them is refused, as the receiver could never know when to free its copy).
// Memory blocks arrive as the receiver's own copies; the receiver remembers where each came from
// so that a DdeAck naming it is given back to its sender as the sender's original handle. A block
// lent in wParam for a send is copied for the call only: the bus frees the receiver's copy after
// the call and copies its bytes back into the sender's block. A
// process waiting for a reply keeps serving the sends that arrive for it, so two processes that
// send to each other do not deadlock; a reply not given within the (scalable) remote time-out, or
// a peer that dies, answers 0.
//
// A window of another process can be subclassed (remote_windows.h): its process marks it and hands
// each of its messages, as a subclass send, to the subclassing process, which runs its procedure
// as an incoming send and may run the window's own procedure in turn (an own-procedure send). The
// mark goes when the subclassing process ends the subclass, answers that it has none, or cannot
// be reached; a subclass send whose reply never comes is answered with 0. ShowWindow, IsZoomed
// and SetActiveWindow reach another process's window as window calls, run there.
//
// Left out: the table lists top-level windows only, so a child window of another process can be
// sent and posted to and IsWindow knows it (its process is asked), but its title, class,
// visibility and enabled state are not known here. A memory block a subclassed window's message
// carries reaches the window's own procedure as a copy of a copy, not as the block it was sent.
#pragma once

#include <sys/types.h>

#include <string>

namespace bus {

// Joins the desktop of that id (letters, digits, '.', '-', '_'; at most 64), creating its
// directory; false (and the process stays alone) when the id is not valid, the directory is not
// the user's own with mode 0700, or the process is already on a desktop. Join before the first
// window is created (the window handles already held are claimed on the desktop, and the join
// fails when another process holds them).
bool JoinDesktop(const std::string& desktopId);
// Joins the desktop named by the environment variable QV_DESKTOP (a program started by another
// inherits it); true when it is unset or empty (the process works alone) or the join succeeded.
bool JoinDesktopFromEnvironment();
// Leaves the desktop: this process's windows vanish from the desktop's table, its socket and
// handle blocks go, and the process works alone again.
void LeaveDesktop();
// The host directory of the desktop joined; empty when alone.
std::string DesktopDirectory();
// The directory a desktop of that id has (whether or not it exists); empty for an invalid id.
std::string DesktopDirectoryFor(const std::string& desktopId);

// Whether a connected Unix socket's peer runs as this user (SO_PEERCRED).
bool PeerIsSameUser(int fd);
// Whether a peer running as uid may use this user's desktop.
bool CredentialsAllowed(uid_t peerUid);

}  // namespace bus
