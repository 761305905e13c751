// The key lists a player reads (the README, the manual page, the metainfo
// and `numapp --help`) against the game window's command table: each names
// the keys the window answers in the table's order, and none that nobody
// answers; the keys of the table that the dialog layer answers are named
// too. Each document marks its keys in a form of its own: `S` in the
// README's key table, bold tags in the manual page's KEYBOARD section,
// <code>S</code> in the metainfo's English items, the first column of
// --help; a run such as 0–9 is written as its first and last key.
#include "app/command_line.h"
#include "windows/game_commands.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QXmlStreamReader>

#include <sstream>

namespace {

// What one document says of the keys: the keys it marks, in its order, and
// the whole text of its key section, where the layer's keys are named.
struct KeyList {
    QStringList keys;
    QString text;
};

// Keys the documents name that neither the table nor the layer's rows hold:
// Qt's focus keys and the window menu's keys, which every dialog answers.
const QStringList kKeysOfEveryDialog = {
    QStringLiteral("Tab"),       QStringLiteral("Shift+Tab"), QStringLiteral("Space"),
    QStringLiteral("Enter"),     QStringLiteral("Alt+Space"), QStringLiteral("Shift+F10"),
    QStringLiteral("Menu"),
};

QString ReadSource(const QString& path)
{
    QFile file(QStringLiteral(NUMAPP_SOURCE_DIR "/") + path);
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(QStringLiteral("cannot read ") + file.fileName()), __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// Appends `key`, or the run from the key before it to `key` when a range
// word stood between them.
void AddKey(QStringList& keys, const QString& key, bool range)
{
    if (range && !keys.isEmpty() && keys.back().size() == 1 && key.size() == 1) {
        for (QChar c = QChar(keys.back().at(0).unicode() + 1); c <= key.at(0); c = QChar(c.unicode() + 1))
            keys << QString(c);
        return;
    }
    keys << key;
}

// The lines of a document from the line `heading` up to the next line that
// starts with one of `ends`.
QStringList Section(const QString& document, const QString& heading, const QStringList& ends)
{
    const QStringList lines = document.split(QLatin1Char('\n'));
    const qsizetype start = lines.indexOf(heading);
    if (start < 0)
        return {};
    QStringList section;
    for (qsizetype i = start + 1; i < lines.size(); ++i) {
        if (std::any_of(ends.begin(), ends.end(), [&](const QString& end) { return lines[i].startsWith(end); }))
            break;
        section << lines[i];
    }
    return section;
}

// README: the first cell of each row of the table under "### Keyboard",
// keys in backquotes, a run as `0`–`9`.
KeyList ReadmeKeys()
{
    const QStringList section = Section(ReadSource(QStringLiteral("README.md")), QStringLiteral("### Keyboard"),
                                        {QStringLiteral("## "), QStringLiteral("### ")});
    KeyList list{{}, section.join(QLatin1Char('\n'))};
    static const QRegularExpression kKey(QStringLiteral("`([^`]+)`"));
    for (const QString& line : section) {
        const QStringList cells = line.split(QLatin1Char('|'));
        if (!line.startsWith(QLatin1Char('|')) || cells.size() < 3 || cells[1].contains(QStringLiteral("---")))
            continue;
        qsizetype after = -1;  // where the key before ended
        for (const QRegularExpressionMatch& key : kKey.globalMatch(cells[1])) {
            const QString between = after >= 0 ? cells[1].mid(after, key.capturedStart() - after) : QString();
            const bool range = between == QStringLiteral("–");
            AddKey(list.keys, key.captured(1), range);
            after = key.capturedEnd();
        }
    }
    return list;
}

// The arguments of a troff request line, quotes removed, escapes read.
QStringList TroffArguments(const QString& line)
{
    static const QRegularExpression kArgument(QStringLiteral("\"([^\"]*)\"|(\\S+)"));
    QStringList arguments;
    for (const QRegularExpressionMatch& match : kArgument.globalMatch(line))
        arguments << (match.hasCaptured(1) ? match.captured(1) : match.captured(2));
    arguments.removeFirst();  // the request itself
    for (QString& argument : arguments)
        argument.replace(QStringLiteral("\\-"), QStringLiteral("-"));
    return arguments;
}

// Manual page: the tag of each .TP entry in the KEYBOARD section, keys in
// bold (.B, or the even arguments of .BR), a run as .BR 0 \(en 9.
KeyList ManPageKeys()
{
    const QStringList section = Section(ReadSource(QStringLiteral("packaging/numapp.6.in")),
                                        QStringLiteral(".SH KEYBOARD"), {QStringLiteral(".SH")});
    KeyList list{{}, section.join(QLatin1Char('\n'))};
    for (qsizetype i = 0; i + 1 < section.size(); ++i) {
        if (section[i] != QStringLiteral(".TP"))
            continue;
        const QString& tag = section[i + 1];
        const QStringList arguments = TroffArguments(tag);
        const bool alternating = tag.startsWith(QStringLiteral(".BR "));
        if (!alternating && !tag.startsWith(QStringLiteral(".B ")))
            continue;
        bool range = false;
        for (qsizetype a = 0; a < arguments.size(); ++a) {
            if (alternating && a % 2 == 1) {
                range = arguments[a] == QStringLiteral("\\(en");
                continue;
            }
            AddKey(list.keys, arguments[a], range);
            range = false;
        }
    }
    return list;
}

// Metainfo: the English items of the description's lists, keys in <code>,
// a run as <code>0</code> to <code>9</code>.
KeyList MetainfoKeys()
{
    QXmlStreamReader xml(ReadSource(QStringLiteral("resources/desktop/io.github.numapp.NumApp.metainfo.xml.in")));
    KeyList list;
    bool inEnglishItem = false;
    bool inCode = false;
    bool range = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QStringLiteral("li")) {
                inEnglishItem = !xml.attributes().hasAttribute(QStringLiteral("xml:lang"));
                range = false;
            }
            inCode = inEnglishItem && xml.name() == QStringLiteral("code");
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == QStringLiteral("li"))
                inEnglishItem = false;
            inCode = false;
            break;
        case QXmlStreamReader::Characters:
            if (!inEnglishItem)
                break;
            list.text += xml.text().toString() + QLatin1Char(' ');
            if (inCode)
                AddKey(list.keys, xml.text().toString(), range);
            range = !inCode && xml.text() == QStringLiteral(" to ");
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        QTest::qFail(qPrintable(xml.errorString()), __FILE__, __LINE__);
    return list;
}

// --help: the first column of each line under the heading of the key list,
// keys separated by ", ", a run as 0-9.
KeyList HelpKeys()
{
    std::ostringstream out;
    std::ostringstream err;
    const char* const argv[] = {"numapp", "--help", nullptr};
    AnswerCommandLine(ParseCommandLine(2, argv), out, err);
    const QStringList lines = QString::fromStdString(out.str()).split(QLatin1Char('\n'));
    const qsizetype heading = lines.indexOf(QRegularExpression(QStringLiteral("Keys in the game window.*")));
    KeyList list;
    static const QRegularExpression kColumns(QStringLiteral("^  (\\S.*?)  +\\S"));
    for (qsizetype i = heading < 0 ? lines.size() : heading + 1; i < lines.size(); ++i) {
        list.text += lines[i] + QLatin1Char('\n');
        const QRegularExpressionMatch columns = kColumns.match(lines[i]);
        if (!columns.hasMatch())
            continue;
        for (const QString& key : columns.captured(1).split(QStringLiteral(", "))) {
            const bool run = key.size() == 3 && key.at(1) == QLatin1Char('-');
            if (run) {
                list.keys << key.left(1);
                AddKey(list.keys, key.right(1), true);
            } else {
                list.keys << key;
            }
        }
    }
    return list;
}

KeyList KeysOf(const QString& document)
{
    if (document == QStringLiteral("README"))
        return ReadmeKeys();
    if (document == QStringLiteral("manual page"))
        return ManPageKeys();
    if (document == QStringLiteral("metainfo"))
        return MetainfoKeys();
    return HelpKeys();
}

QStringList TableKeys(KeyOwner owner)
{
    QStringList keys;
    for (const GameCommand& command : GameCommands()) {
        if (command.owner == owner && command.key != Qt::Key_unknown)
            keys << KeyName(command, KeyLanguage::English);
    }
    return keys;
}

}  // namespace

class KeyListsTest : public QObject {
    Q_OBJECT

private slots:
    void everyDocument_data();
    void windowKeysInTableOrder_data() { everyDocument_data(); }
    void windowKeysInTableOrder();
    void layerKeysNamed_data() { everyDocument_data(); }
    void layerKeysNamed();
};

void KeyListsTest::everyDocument_data()
{
    QTest::addColumn<QString>("document");
    for (const char* document : {"README", "manual page", "metainfo", "--help"})
        QTest::newRow(document) << QString::fromLatin1(document);
}

// A key changed in the table and not in a document, or in a document and not
// in the table, a key left out, added or moved: the lists differ.
void KeyListsTest::windowKeysInTableOrder()
{
    QFETCH(QString, document);

    const KeyList list = KeysOf(document);
    const QStringList answeredElsewhere = kKeysOfEveryDialog + TableKeys(KeyOwner::Layer);
    QStringList named;
    for (const QString& key : list.keys) {
        if (!answeredElsewhere.contains(key))
            named << key;
    }
    QCOMPARE(named, TableKeys(KeyOwner::GameWindow));
}

void KeyListsTest::layerKeysNamed()
{
    QFETCH(QString, document);

    const KeyList list = KeysOf(document);
    for (const QString& key : TableKeys(KeyOwner::Layer)) {
        const QRegularExpression word(
            QStringLiteral("(^|[^\\w+])%1($|[^\\w+])").arg(QRegularExpression::escape(key)));
        QVERIFY2(list.text.contains(word), qPrintable(key + QStringLiteral(" is not named")));
    }
}

NUMAPP_TEST_MAIN(QCoreApplication, KeyListsTest)
#include "key_lists_test.moc"
