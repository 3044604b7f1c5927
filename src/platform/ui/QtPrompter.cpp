/*
 * Answers the Prompter's questions with Qt message and input boxes. Each box carries the
 * application's display name as its title and is parented to the window owner() finds. Message
 * texts go through ConsolePrompter::plainLines before they are shown. The two pickers hand the
 * request to functions that catalogue windows register later; until one is registered, its pick
 * returns nullopt.
 */
#include "platform/ui/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace vorlan {

QtPrompter::QtPrompter(std::function<QWidget *()> owner)
    : m_owner(std::move(owner))
{
}

QWidget *QtPrompter::owner() const
{
    // If the callback is empty or returns null, the active window is used instead; with no active
    // window, the box has no parent.
    if (m_owner)
        if (QWidget *w = m_owner())
            return w;
    return QApplication::activeWindow();
}

QString QtPrompter::displayText(const QString &text)
{
    return ConsolePrompter::plainLines(text);
}

void QtPrompter::info(const QString &text)
{
    QMessageBox::information(owner(), QApplication::applicationDisplayName(), displayText(text),
                             QMessageBox::Ok);
}

bool QtPrompter::confirm(const QString &text)
{
    // No is the default button, so the question is declined unless Yes is chosen.
    return QMessageBox::warning(owner(), QApplication::applicationDisplayName(), displayText(text),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> QtPrompter::input(const QString &title, const QString &prompt,
                                         const QString &defaultText)
{
    bool ok = false;
    const QString text = QInputDialog::getText(owner(), title, displayText(prompt),
                                               QLineEdit::Normal, defaultText, &ok);
    // Cancel gives nullopt. An accepted empty text is still returned; callers such as
    // ExtraConditions::askName decide whether empty counts.
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<PickedRow> QtPrompter::pickSelection(const PickRequest &request)
{
    // Without a registered picker, the pick counts as cancelled.
    if (!m_selection)
        return std::nullopt;
    return m_selection(request, owner());
}

std::optional<PickedRow> QtPrompter::pickCatalogue(const PickRequest &request)
{
    if (!m_catalogue)
        return std::nullopt;
    return m_catalogue(request, owner());
}

void QtPrompter::error(const QString &text)
{
    QMessageBox::critical(owner(), QApplication::applicationDisplayName(), displayText(text),
                          QMessageBox::Ok);
}

} // namespace vorlan
