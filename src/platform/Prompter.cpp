/*
 * Implements the console and scripted prompters. The console one writes each text to its stream
 * and answers every question with No or nothing, so a command run there never goes ahead on a
 * guess. The scripted one records what is shown and takes answers from a queue filled by the
 * answer calls. These must be queued in the order the questions will be asked, each of the
 * matching kind. clear empties both the queue and the records between scenarios.
 */
#include "platform/Prompter.h"

#include <cstdio>

namespace vorlan {

Prompter::~Prompter() = default;

QString ConsolePrompter::plainLines(const QString &text)
{
    QString t = text;
    // The pair is replaced first, so "\r\n" becomes one newline rather than two.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void ConsolePrompter::info(const QString &text)
{
    std::fprintf(m_out, "%s\n", plainLines(text).toUtf8().constData());
    // Flushing at once keeps each message in order on the stream, even if the program stops right
    // after it.
    std::fflush(m_out);
}

bool ConsolePrompter::confirm(const QString &text)
{
    info(text);
    // A console cannot answer, so the question is printed and taken as No.
    return false;
}

std::optional<QString> ConsolePrompter::input(const QString &, const QString &prompt,
                                              const QString &)
{
    info(prompt);
    return std::nullopt;
}

void ConsolePrompter::error(const QString &text)
{
    info(text);
}

ScriptedPrompter &ScriptedPrompter::answerConfirm(bool yes)
{
    m_answers.push_back(ConfirmAnswer{yes});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::answerInput(std::optional<QString> text)
{
    m_answers.push_back(InputAnswer{std::move(text)});
    return *this;
}

ScriptedPrompter &ScriptedPrompter::answerPick(std::optional<PickedRow> row)
{
    m_answers.push_back(PickAnswer{std::move(row)});
    return *this;
}

template<typename T>
T ScriptedPrompter::take(const QString &what)
{
    // Only the front answer is examined; an answer of the wrong kind throws without being
    // consumed, so the queue is left as it was.
    if (m_answers.empty() || !std::holds_alternative<T>(m_answers.front()))
        throw UnexpectedPrompt(("unexpected prompt: " + what).toStdString());
    T answer = std::get<T>(m_answers.front());
    m_answers.pop_front();
    return answer;
}

void ScriptedPrompter::info(const QString &text)
{
    m_shown << text;
    m_infos << text;
}

bool ScriptedPrompter::confirm(const QString &text)
{
    m_shown << text;
    // The question is recorded before take, so shown() holds it even when take throws.
    return take<ConfirmAnswer>(text).yes;
}

std::optional<QString> ScriptedPrompter::input(const QString &title, const QString &prompt,
                                               const QString &)
{
    m_shown << prompt;
    return take<InputAnswer>(title + QStringLiteral(": ") + prompt).text;
}

std::optional<PickedRow> ScriptedPrompter::pickSelection(const PickRequest &request)
{
    m_picks.push_back(request);
    // The mode is part of the message, so a failing test shows which picker was asked for.
    return take<PickAnswer>(QStringLiteral("selection %1").arg(request.mode)).row;
}

std::optional<PickedRow> ScriptedPrompter::pickCatalogue(const PickRequest &request)
{
    m_picks.push_back(request);
    return take<PickAnswer>(QStringLiteral("catalogue %1").arg(request.mode)).row;
}

void ScriptedPrompter::error(const QString &text)
{
    m_shown << text;
    m_errors << text;
}

void ScriptedPrompter::clear()
{
    m_answers.clear();
    m_shown.clear();
    m_infos.clear();
    m_errors.clear();
    m_picks.clear();
}

} // namespace vorlan
