#pragma once
// Drives the shortcut wizard offscreen as a user would: names the shortcut,
// chooses its kind, goes page by page (filling what a page needs and is still
// empty) and finishes.

#include <QString>

class QDialog;
class QWizard;

namespace ShortcutWizardDriver {

// Names and kinds the shortcut ("rbZRE", "rbHTTP" or "rbLocal") on the first
// page, then walks to the last page and finishes; the wizard's result.
int finish(QDialog* wizard, const QString& name, const QString& kind);
// Clicks Next until the last page; false when a page refused.
bool walkToEnd(QWizard* wizard);
// Clicks Finish; the wizard's result.
int clickFinish(QWizard* wizard);

} // namespace ShortcutWizardDriver
