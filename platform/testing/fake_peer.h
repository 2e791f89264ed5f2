// A fake outside program for tests (a stand-in for Word's add-in, a browser, an index editor):
// told by a script which top-level windows to own, which DDE services and topics to serve and
// with what answers, and which registered messages to answer, it records every event it receives,
// one line each. FakePeerScript runs a script inside the calling process; the program qv_fake_peer
// runs one as a process of its own, and FakePeer starts and stops that program from a test.
//
// Script lines (words separated by blanks; "..." quotes a word, with \" and \\ inside, and \n
// and \r for a line feed and a carriage return; # starts a comment line):
//   record FILE                       append events to the host file FILE
//   window CLASS "Title"              own a visible top-level window
//   dde-service SERVICE TOPIC         serve TOPIC of SERVICE (through the management library)
//   raw-dde                           serve the services with raw WM_DDE_* messages instead
//   dde-answer-request ITEM "text"    answer a request for ITEM with the text; others are refused
//   dde-answer-execute "cmd" ack|nack|silent|die   answer an execute ("*": any other command;
//                                     with no rule a command is refused); silent never
//                                     acknowledges and needs raw-dde; die records the command and
//                                     ends the peer's process at once, unanswered (raw-dde, and
//                                     only in the qv_fake_peer program)
//   register-message NAME reply N [text]
//                                     answer the registered message NAME with N in every window;
//                                     with text, lParam is a text (or an in-out block holding one)
//                                     and is recorded as such
//   register-message NAME veto        record the text of NAME's in-out block, empty it, answer 0
//   register-message NAME post-timer ID
//                                     answer 0 and post WM_TIMER with ID to the window
//   register-message NAME call-back "Title" NAME2
//                                     while handling NAME, send the registered message NAME2 (with
//                                     NAME's wParam and lParam) to the top-level window of that
//                                     title, and answer what it answered
//   record-messages                   record every message the windows of the window lines get
//   write-profile-then-end MS FILE SECTION KEY "VALUE"
//                                     MS milliseconds after the start, write the key into the
//                                     profile FILE (a DOS path) and end the program (only in the
//                                     qv_fake_peer program)
// As a DDE client (through the management library), once everything above is served, in script
// order:
//   dde-connect SERVICE TOPIC         open a conversation (the one the lines below use)
//   dde-execute "cmd"                 send an execute and wait for its acknowledgement
//   dde-request ITEM                  request ITEM as text
//   dde-disconnect                    end the conversation
// Automation, as a server (every ole-method belongs to the ole-class before it):
//   ole-class PROGID {CLSID}          serve the class from this process
//   ole-method NAME ID ARGS RESULT ANSWER
//                                     a method: ID its dispatch id, or - for its position among
//                                     the class's methods; ARGS short, long and string joined by
//                                     commas, or -; RESULT short, long, string or void; ANSWER
//                                     "value TEXT" (a constant), "arg N" (argument N echoed),
//                                     "callback PROGID METHOD" (creates PROGID, calls METHOD with
//                                     this call's arguments, releases it and answers its answer),
//                                     or "-" for void
//   ole-register-server               registers the classes with this program (and its script) as
//                                     their LocalServer, started with /Automation
//   ole-register-delay MS             publishes the classes MS milliseconds after the start only
// and as a client, carried out in order once the peer is ready:
//   ole-create NAME PROGID|{CLSID}    creates an object, known as NAME from then on
//   ole-call NAME METHOD|#ID [TYPE VALUE]...
//                                     calls a method by name or dispatch id, TYPE short, long or
//                                     string, or window: VALUE is a title, and the short passed is
//                                     the handle of the desktop's top-level window of that title
//                                     (this program's own first; 0 when there is none)
//   ole-release NAME                  releases the object
//   ole-wait-message NAME             waits (serving, at most 10 s) until a window of the peer
//                                     has received the registered message NAME once more than
//                                     for the waits before (register-message answers it)
//   ole-exit                          ends the program at once, holding what it holds
// As an installer started by another program, in order once the client lines above have run:
//   record-directory                  records "cwd DIR" (the DOS path of the current directory)
//                                     and "file NAME ATTRIB DATE TIME SIZE" for each of its
//                                     entries (DOS attributes and packed date and time), sorted
//   send-buffer "Title" NAME BYTES    sends the registered message NAME to the top-level window of
//                                     that title, lParam an in-out buffer of BYTES (1..4096) zero
//                                     bytes; records "sent NAME ANSWER "text"" (the buffer up to
//                                     its first NUL), or "sent NAME no-window"
//   post "Title" NAME WPARAM          posts it with wParam; records "posted NAME WPARAM ok|failed"
//   write-file PATH "text"            writes the text to the DOS file PATH; records "wrote PATH"
//                                     or "write-failed PATH"
//   exit                              ends the program once the lines have run (posts WM_QUIT)
// Events recorded: connect SERVICE TOPIC; execute "cmd"; request ITEM; poke ITEM "text";
// disconnect; message NAME WPARAM LPARAM (or "text" for a text); called-back "Title" NAME2
// RESULT; received "Title" MESSAGE WPARAM LPARAM (MESSAGE a WM_ name, the registered name or
// the number in hexadecimal); wrote-profile KEY; for the DDE client lines: client-connect SERVICE
// TOPIC ok|failed; client-execute "cmd" ack|nack; client-request ITEM "text"|failed;
// client-disconnect; for automation: started ARGS (the program's arguments after its script);
// call METHOD ARGS (a call served, strings quoted); created PROGID; create-failed PROGID SCODE;
// answer METHOD VALUE; failed METHOD SCODE; released NAME (SCODEs as 0x and eight hex digits).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/wintypes.h"
#include "platform/user/window.h"

namespace qvtest {

class FakePeerScript {
public:
    FakePeerScript();
    // Withdraws the services and destroys the windows.
    ~FakePeerScript();
    FakePeerScript(const FakePeerScript&) = delete;
    FakePeerScript& operator=(const FakePeerScript&) = delete;

    // Reads and carries out the script. False, with the line and the reason in error, on a
    // line it does not understand; nothing is served then.
    bool Start(const std::string& script, std::string* error);

    // The events recorded so far (also written to the record file, when there is one).
    const std::vector<std::string>& Events() const { return events_; }

    // Used by the peer's window and DDE procedures.
    void Record(const std::string& event);
    struct Topic {
        std::string service, topic;
    };
    enum class Answer { Ack, Nack, Silent, Die };
    // The script's service and topic matching these names, or null.
    const Topic* Serves(const std::string& service, const std::string& topic) const;
    Answer ExecuteAnswer(const std::string& command) const;
    const std::string* RequestAnswer(const std::string& item) const;
    // Answers a registered message the script names (recording it and doing what it says);
    // false for any other message. hwnd is the window that received it (null: any).
    bool AnswerMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* reply);
    // The procedure of the script's windows.
    static WNDPROC WindowProc();
    bool RecordsMessages() const { return recordMessages_; }
    const std::vector<Topic>& Topics() const { return topics_; }
    static FakePeerScript* Current();
    // The script file a program started by the layer reads again (for ole-register-server).
    void SetScriptFile(const std::string& hostPath) { scriptFile_ = hostPath; }
    // Carries out the client actions (on the peer's posted message, once it is ready).
    void RunOleActions();

    struct OleState;
    struct OleStateDeleter {
        void operator()(OleState* state) const;
    };
    // Lets die answers end the process: only the qv_fake_peer program calls it.
    static void AllowDying();
    static bool DyingAllowed();

private:
    bool Apply(const std::vector<std::string>& words, std::string* why);
    bool ApplyOle(const std::vector<std::string>& words, std::string* why);
    bool ApplyWindows(const std::vector<std::string>& words, std::string* why);
    void StartProfileWrites();
    void StartDdeml();
    void StartOle();
    void StopOle();
    void RunClient();
    void RunInstallerLines();  // fake_peer_installer.cpp

    std::string recordFile_;
    std::vector<std::string> events_;
    std::vector<std::pair<std::string, std::string>> windows_;  // class, title
    std::vector<Topic> topics_;
    bool raw_ = false;
    std::map<std::string, std::string> requests_;  // by upper-case item
    std::vector<std::pair<std::string, Answer>> executes_;
    struct MessageRule {
        enum class Kind { Reply, Veto, PostTimer, CallBack } kind = Kind::Reply;
        std::string name;
        LRESULT reply = 0;
        bool text = false;
        UINT timer = 0;
        std::string title, callBack;  // CallBack: the window's title, the message's name
    };
    std::map<UINT, MessageRule> messages_;
    bool recordMessages_ = false;
    struct ProfileWrite {
        DWORD afterMs;
        std::string file, section, key, value;
    };
    std::vector<ProfileWrite> profileWrites_;
    std::vector<HWND> owned_;
    DWORD ddeInst_ = 0;
    std::vector<std::vector<std::string>> clientLines_;
    std::vector<std::vector<std::string>> installerLines_;
    DWORD clientInst_ = 0;
    void* clientConv_ = nullptr;  // the client's conversation (an HCONV)
    std::string scriptFile_;
    std::unique_ptr<OleState, OleStateDeleter> ole_;
};

// The fake peer program started from a test: it runs in the desktop the test's process is on
// (the environment it inherits names it), with its script and record files in dir (a host
// directory, the sandbox's). Start returns once its ready window is visible from here (or
// fails after timeoutMs of real time, or when the program ends first); Stop ends it and waits
// for it; the destructor stops it. A program the layer starts under another name (an outside
// program mapped to the fake, such as a LocalServer) finds its script in QV_FAKE_PEER_SCRIPT:
// WriteScript makes one whose record this object reads.
class FakePeer {
public:
    explicit FakePeer(std::string dir);
    ~FakePeer();
    FakePeer(const FakePeer&) = delete;
    FakePeer& operator=(const FakePeer&) = delete;

    bool Start(const std::string& script, std::string* error, DWORD timeoutMs = 10000);
    void Stop();
    // Waits (in real time, at most timeoutMs) for the program to end by itself; true when it did.
    bool WaitEnd(DWORD timeoutMs);
    // Writes the script (with this peer's record file) and returns its host path; empty when it
    // cannot be written. Start does this itself.
    std::string WriteScript(const std::string& script);
    // The host path of the fake peer program.
    static const char* Program();
    bool Running() const { return pid_ > 0; }
    // The host process id of the running peer (0 when none).
    int Pid() const { return pid_; }
    // The lines the peer has recorded so far.
    std::vector<std::string> Record() const;

private:
    std::string dir_;
    std::string recordFile_;
    int pid_ = 0;
};

// Splits a script line into words (quotes as above). False on an unterminated quote.
bool SplitScriptLine(const std::string& line, std::vector<std::string>* words);
// A word as the record writes it: in quotes, with \" and \\ escaped and line breaks as \n and
// \r, so that each event stays one line.
std::string QuoteForRecord(const std::string& text);

}  // namespace qvtest
