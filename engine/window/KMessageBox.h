#pragma once

// A modal warning box with a title, a text and one to three buttons, shown
// outside the game's own drawing. While it is open the game window leaves full
// screen (until its next message pump) and the system cursor is visible.
//
// Boxes and the game's frames. Leaving full screen switches the window and
// its back buffer, and the window pumps its messages meanwhile, so a box is
// shown where the window may be switched: by the thread that made it, while
// no update pass runs. A box asked for anywhere else (on the game thread, or
// while the shell holds boxes around an update pass) waits: the caller gets
// -1 at once, and the shell shows the waiting boxes between frames, in the
// order asked (showWaitingMessageBoxes), the game's frames stopping until
// each is closed, and once more at the end of the loop for the boxes asked
// for after its last pass. The caller's listener, which must live until
// then, hears the answer there. A box that cannot be shown is logged with
// its text.

class KMessageBoxListener {
public:
    virtual void onMessageBoxResult(int result) = 0;
    virtual ~KMessageBoxListener() = default;
};

namespace KSystem {

// Shows the box and waits until it is closed. 0 for the first button and for
// closing the box, 1 for the second, 2 for the third, -1 when it could not be
// shown or waits to be shown between frames (above). Enter presses the first button, Escape the second (when given). A
// missing label leaves its button out; the others keep their results. The
// listener, when given, receives the result.
int showMessageBox(KMessageBoxListener* listener, const char* title, const char* text, const char* firstLabel,
                   const char* secondLabel, const char* thirdLabel);

// What shows the dialog: (title, text, labels, count) -> the index of the
// pressed label, -1 when closed without a button, -2 when it could not be
// shown. The window system's dialog by default; tests put their own.
using KMessageBoxPresenter = int (*)(const char*, const char*, const char* const*, int);
void setMessageBoxPresenter(KMessageBoxPresenter presenter);

// A run that nobody watches (the entry point's --frames) must never wait on
// a box. Given a program name, boxes are no longer shown: each one's title
// and text become an ERROR line of the log and a line on standard error
// ("<name>: a message box nobody can answer ends the run: <title>: <text>",
// without "<title>: " when it is empty), the box counts as closed (result 0), and the
// game window is asked to close, so the run ends; the entry point then
// exits with a failure. Null or "" shows boxes again. Any thread.
void setMessageBoxesUnattended(const char* programName);
// The boxes that were due while nobody could answer them.
int unansweredMessageBoxes();

// The shell holds boxes from before it starts a frame's update pass until the
// pass is over; boxes asked for meanwhile wait. Window's thread.
void holdMessageBoxes(bool held);
// Shows the boxes that wait, one after the other (each one's listener hears
// its answer); the number shown. Window's thread, while no update pass runs.
int showWaitingMessageBoxes();
// The number of boxes waiting to be shown. Any thread.
int waitingMessageBoxes();
// Drops the boxes that wait, each with an ERROR line of its title and text
// and `why` (its listener hears nothing), for an end where they cannot be
// shown; the number dropped. Any thread.
int dropWaitingMessageBoxes(const char* why);

}  // namespace KSystem
