#pragma once
// The monkey: a person who clicks anywhere in the client's windows with any button, double-clicks, drags,
// turns the wheel and presses any key, and several runtimes (a container with child applications among
// them) that meanwhile change, remove and add nodes, change what their roots are and which container they
// join, switch between interactive and processing, raise boxes and close their connections. The seed decides
// every step; where a click lands is said as a share of the window it aims at, so that the same seed takes
// the same steps again, whatever the windows' sizes.

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <optional>
#include <random>

#include "tests/support/XInput.h"

class MonkeyRuntime;

class Monkey
{
public:
    // The first runtime takes 40 % of the runtime's steps, the others share the rest.
    Monkey(quint32 seed, const QList<MonkeyRuntime*>& runtimes, const QString& filesFolder);

    // Takes the next step; returns what it did, as the list of steps says it.
    QString step();
    // Presses Escape in each of the client's windows, every second time closes each by the window manager's
    // close button, and every third time presses Return in each, as a person does to close what they left
    // open: a box may take only Return, and a file dialog says "no such folder" to it.
    QString closeWhatIsOpen();

private:
    struct Target
    {
        XInput::TopLevel window;
        QPoint point;
    };

    // Draws from the seed.
    double uniform();
    int below(int count);
    template <typename T>
    const T& oneOf(const QList<T>& choices)
    {
        return choices.at(below(int(choices.size())));
    }

    // The person.
    QString click();
    QString drag();
    QString wheel();
    QString key();
    QString type();
    // Brings a window to the top, as a window manager does for a click on its frame.
    QString raise();
    // A point in one of the client's windows: `pick` chooses the window (the topmost one half of the time),
    // `x` and `y` the place in it as shares of its size.
    std::optional<Target> target(double pick, double x, double y) const;
    // The window that `pick` chooses, for keys: it takes them also where another window lies over it.
    std::optional<Target> window(double pick) const;
    // A window and a place in it, drawn from the seed.
    std::optional<Target> aim();
    // Gives the window the focus and presses the key there.
    static void press(const std::optional<Target>& where, const QString& key);
    static QString describe(const std::optional<Target>& target);

    // The runtimes: each step is one runtime's, chosen before it.
    MonkeyRuntime& chooseRuntime();
    QString update();
    QString remove();
    QString restore();
    QString add();
    QString switchStatus();
    QString moveFocus();
    // What the root is and which container it joins or registers.
    QString changeRoot();
    QString raiseBox();
    QString reconnect();
    QString burst();
    QString sent(const QStringList& orders);
    // A value for the attribute, of the kind it takes.
    QString valueFor(const QString& attribute);
    QString text();

    std::mt19937 m_Random;
    QList<MonkeyRuntime*> m_Runtimes;
    // The runtime of this step.
    MonkeyRuntime* m_Runtime;
    QString m_FilesFolder;
    int m_ClosingRounds = 0;
};
