#pragma once

#include <QString>
#include <QStringList>

#include <deque>
#include <stdexcept>
#include <vector>
#include <optional>
#include <variant>

namespace vorlan {

// A row chosen in a picker: its ID and the name shown for it.
struct PickedRow
{
    qint64 id = 0;
    QString name;
};

// What a picker is asked for. `mode` is the selection dialog's mode or the catalogue kind
// (10 goods, 11 counterparties); `currentId` the row to start on; `groupId` the group to open.
struct PickRequest
{
    int mode = 0;
    qint64 currentId = 0;
    qint64 groupId = 0;
    qint64 ownerId = 0;     // e.g. the counterparty whose bank accounts are listed
    int propertyNumber = 0; // property modes of the selection dialog
    QString caption;        // empty: the mode's own caption
    QString searchText;     // preset into the dialog's search box
};

// Everything the module asks of the user. The real one opens dialogs; tests script it.
class Prompter
{
public:
    virtual ~Prompter();
    // An information box with OK. Line breaks are "\r" as the module writes them.
    virtual void info(const QString &text) = 0;
    // A warning box with Yes and No; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    // An input box; nothing when cancelled.
    virtual std::optional<QString> input(const QString &title, const QString &prompt,
                                         const QString &defaultText)
        = 0;
    // The selection dialog by mode.
    virtual std::optional<PickedRow> pickSelection(const PickRequest &request) = 0;
    // The goods and counterparty catalogue in picker mode.
    virtual std::optional<PickedRow> pickCatalogue(const PickRequest &request) = 0;
    // An error that ended a user action.
    virtual void error(const QString &text) = 0;
};

// Keeps every text shown for the caller to report (information apart from errors); answers
// every question with No and every picker with nothing, so that nothing a question would start
// can run. For commands that run without a user.
class CollectingPrompter : public Prompter
{
public:
    void info(const QString &text) override
    {
        shown << text;
        infos << text;
    }
    bool confirm(const QString &text) override
    {
        info(text);
        return confirmAnswer;
    }
    std::optional<QString> input(const QString &, const QString &prompt, const QString &) override
    {
        info(prompt);
        return std::nullopt;
    }
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override
    {
        shown << text;
        errors << text;
    }

    bool confirmAnswer = false; // what every question is answered
    QStringList shown; // every text, in order
    QStringList infos;
    QStringList errors;
};

// Prints every message to a stream, one after another; answers no question.
class ConsolePrompter : public Prompter
{
public:
    explicit ConsolePrompter(FILE *out)
        : m_out(out)
    {
    }
    void info(const QString &text) override;
    bool confirm(const QString &text) override;
    std::optional<QString> input(const QString &, const QString &, const QString &) override;
    std::optional<PickedRow> pickSelection(const PickRequest &) override { return {}; }
    std::optional<PickedRow> pickCatalogue(const PickRequest &) override { return {}; }
    void error(const QString &text) override;

    // The module's line breaks ("\r", "\r\n") as newlines.
    static QString plainLines(const QString &text);

private:
    FILE *m_out;
};

// Answers from a queue and records every text shown. A question without a queued answer, or
// answered with the wrong kind of answer, throws UnexpectedPrompt so that the test fails.
class ScriptedPrompter : public Prompter
{
public:
    struct UnexpectedPrompt : std::logic_error
    {
        using std::logic_error::logic_error;
    };

    ScriptedPrompter &answerConfirm(bool yes);
    ScriptedPrompter &answerInput(std::optional<QString> text);
    ScriptedPrompter &answerPick(std::optional<PickedRow> row);

    void info(const QString &text) override;
    bool confirm(const QString &text) override;
    std::optional<QString> input(const QString &title, const QString &prompt,
                                 const QString &defaultText) override;
    std::optional<PickedRow> pickSelection(const PickRequest &request) override;
    std::optional<PickedRow> pickCatalogue(const PickRequest &request) override;
    void error(const QString &text) override;

    const QStringList &shown() const { return m_shown; } // every text, in order
    const QStringList &infos() const { return m_infos; }
    const QStringList &errors() const { return m_errors; }
    const std::vector<PickRequest> &pickRequests() const { return m_picks; }
    bool allAnswersUsed() const { return m_answers.empty(); }
    void clear();

private:
    struct ConfirmAnswer
    {
        bool yes;
    };
    struct InputAnswer
    {
        std::optional<QString> text;
    };
    struct PickAnswer
    {
        std::optional<PickedRow> row;
    };
    using Answer = std::variant<ConfirmAnswer, InputAnswer, PickAnswer>;
    template<typename T>
    T take(const QString &what);

    std::deque<Answer> m_answers;
    QStringList m_shown, m_infos, m_errors;
    std::vector<PickRequest> m_picks;
};

} // namespace vorlan
