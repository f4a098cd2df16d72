// Texts of Qt's own dialogs that Qt's Chinese catalogue lacks: Qt 6 moved them to a context of
// their own and the catalogue did not follow, so the file dialog's type column said "Folder" in
// a Chinese window. Our catalogue is asked before Qt's, so listing them here under Qt's
// context, for lupdate, fills the gap.

#include <QtGlobal>

namespace {

[[maybe_unused]] const struct {
    const char *source;
    const char *comment;
} fileIconProviderTexts[] = {
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Folder", "All other platforms"),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Drive", ""),
    QT_TRANSLATE_NOOP3("QAbstractFileIconProvider", "Unknown", ""),
};

} // namespace
