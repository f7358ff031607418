#pragma once
// The client's choosers (files, directories, printers, fonts) go through one
// replaceable object, as the boxes go through the Prompter, so that a test
// answers them without a screen.

#include <QString>

class QFont;
class QPrinter;
class QWidget;

class Chooser
{
public:
    virtual ~Chooser();

    // The chosen path, or an empty text when the user cancelled.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& start,
                                 const QString& filter) = 0;
    virtual QString directoryName(QWidget* parent, const QString& caption, const QString& start) = 0;
    // Sets the printer up; false when the user cancelled.
    virtual bool setUpPrinter(QWidget* parent, QPrinter* printer) = 0;
    // Replaces *font by the chosen one; false when the user cancelled.
    virtual bool chooseFont(QWidget* parent, QFont* font) = 0;

    static Chooser* instance();
    // Replaces the process-wide chooser (the previous one is not deleted);
    // null restores the one that shows real dialogs.
    static void setInstance(Chooser* chooser);
};

// The chooser that shows the real dialogs.
class DialogChooser : public Chooser
{
public:
    QString openFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString directoryName(QWidget* parent, const QString& caption, const QString& start) override;
    bool setUpPrinter(QWidget* parent, QPrinter* printer) override;
    bool chooseFont(QWidget* parent, QFont* font) override;
};
