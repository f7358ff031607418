#pragma once
// The about box: the product, its version, interface and build, and the
// command-line usage, with a button that copies the version data.

#include <QDialog>

class QPushButton;

class AboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent);

    // "Version ... (Interface:...)", the build line and the maker's line.
    static QString versionText();

    // Runs the box modally with "OK" focused.
    int run();

public Q_SLOTS:
    // The clipboard gets the title and the version text.
    void copy();

private:
    QPushButton* m_Ok;
};
