#pragma once

#include <functional>

class QWidget;

namespace zrm {

// The question put before an unsaved recording would be thrown away: by a
// Begin that starts a new one, or by ending the program.
inline constexpr char kUnsavedRecordingQuestion[] =
    "The last recording has not been saved. Save it now?";

enum class UnsavedAnswer {
    Save,    // save it first; go on only when it was saved
    Discard, // go on without it
    Cancel,  // go back, nothing changed (also Escape and the close box)
};

// Asks the question; the main window holds one, tests put their own in.
using UnsavedQuestion = std::function<UnsavedAnswer()>;

// A message box titled "ZRM" without an icon, with Save, Discard and Cancel.
UnsavedAnswer askAboutUnsavedRecording(QWidget* parent);

} // namespace zrm
