/*
 * Gathers and checks the input of a dialog that creates a new scheme. Its state is a list of
 * fabrics and an optional plate, each picked from the goods catalogue, plus the lamella count and
 * height held as edited text. btnOkClick validates everything and stores the parsed numbers only
 * when all checks pass, so a failed confirm leaves the previous values in place. The height must
 * leave whole grid steps once the horizontal lamella's width is taken off, but only when setGrid
 * has set a positive step beforehand. Every refusal is reported through the Prompter.
 */
#include "schemes/SchemeWizard.h"

#include "data/DataServices.h"
#include "platform/Prompter.h"
#include "schemes/SchemeFit.h"
#include "schemes/SchemeModel.h"

namespace vorlan {

namespace {
std::optional<PickedRow> pickGoods(Prompter &prompter)
{
    PickRequest request;
    request.mode = KindGoods;
    std::optional<PickedRow> row = prompter.pickCatalogue(request);
    // A row with ID 0 or less is treated as a cancelled pick.
    if (row && row->id <= 0)
        return std::nullopt;
    return row;
}
} // namespace

std::optional<int> checkedPositiveNumber(Prompter &prompter, const QString &text, int max)
{
    bool ok = false;
    // Parsing as 64-bit lets a huge entry reach the too-large message instead of failing
    // conversion. The checks run in order: conversion, zero, negative, maximum.
    const qint64 number = text.trimmed().toLongLong(&ok);
    if (!ok) {
        prompter.info(QStringLiteral("Ошибка преобразования числа!"));
        return std::nullopt;
    }
    if (number == 0) {
        prompter.info(QStringLiteral("Указаны нулевые значения!"));
        return std::nullopt;
    }
    if (number < 0) {
        prompter.info(QStringLiteral("Указаны отрицательные значения!"));
        return std::nullopt;
    }
    if (number > max) {
        prompter.info(QStringLiteral("Указано слишком большое значение: %1!").arg(number));
        return std::nullopt;
    }
    return int(number);
}

WizardRows wizardRows(int height, int widthGL, int deltaY, int fabrics)
{
    WizardRows rows;
    if (deltaY <= 0 || fabrics <= 0)
        return rows;
    // The subtraction is done in 64 bits, so extreme inputs cannot overflow.
    const qint64 free = qint64(height) - widthGL;
    if (free <= 0)
        return rows;
    const qint64 allSteps = free / deltaY;
    rows.remainderMm = int(free % deltaY);
    rows.steps = int(allSteps / fabrics);
    // For example, height 1000, widthGL 100, deltaY 50 and 4 fabrics give 900 mm free, which is 18
    // steps with remainder 0. That makes 4 steps per fabric, and the last fabric takes 4 + 2 = 6.
    rows.lastSteps = int(rows.steps + allSteps % fabrics);
    return rows;
}

QString wizardHeightProblem(int height, int widthGL, int deltaY, int fabrics)
{
    const WizardRows rows = wizardRows(height, widthGL, deltaY, fabrics);
    // Zeroed rows from invalid input also land here, since their steps are 0.
    if (rows.steps < 1)
        return QStringLiteral("Высота изделия слишком мала: за вычетом ширины горизонтальной "
                              "ламели (%1 мм) на %2 материал(а) не остается ни одного шага "
                              "сетки (%3 мм)!")
            .arg(widthGL)
            .arg(fabrics)
            .arg(deltaY);
    if (rows.remainderMm > 0)
        return QStringLiteral("Высота изделия %1 мм не делится на шаг сетки %2 мм: остается "
                              "%3 мм. Укажите высоту %4 или %5 мм.")
            .arg(height)
            .arg(deltaY)
            .arg(rows.remainderMm)
            .arg(height - rows.remainderMm)
            .arg(height - rows.remainderMm + deltaY);
    return {};
}

SchemeWizard::SchemeWizard(Prompter &prompter)
    : m_prompter(prompter)
{
}

qint64 SchemeWizard::MaterialID(int i) const
{
    // An index out of range gives 0.
    return i >= 0 && i < m_materials.size() ? m_materials.at(i).id : 0;
}

QString SchemeWizard::MaterialName(int i) const
{
    return i >= 0 && i < m_materials.size() ? m_materials.at(i).name : QString();
}

void SchemeWizard::setGrid(int widthGL, int deltaY)
{
    m_widthGL = widthGL;
    m_deltaY = deltaY;
}

void SchemeWizard::proposeSize(int width, int height, int widthVL)
{
    // Non-positive sizes leave both text fields as they were.
    if (width <= 0 || height <= 0)
        return;
    heightText = QString::number(height);
    lamellasText = QString::number(lamellaCountFor(width, widthVL));
}

void SchemeWizard::addMaterial(qint64 id, const QString &name)
{
    m_materials.append({id, name});
}

bool SchemeWizard::btnAddTovarClick()
{
    const std::optional<PickedRow> row = pickGoods(m_prompter);
    if (!row)
        return false;
    addMaterial(row->id, row->name);
    return true;
}

bool SchemeWizard::btnDelTovarClick(int row)
{
    if (row < 0 || row >= m_materials.size())
        return false;
    m_materials.removeAt(row);
    return true;
}

bool SchemeWizard::btnSelMatPLClick()
{
    const std::optional<PickedRow> row = pickGoods(m_prompter);
    if (!row)
        return false;
    m_plate = {row->id, row->name};
    return true;
}

void SchemeWizard::btnDelMatPLClick()
{
    m_plate = {};
}

bool SchemeWizard::btnOkClick()
{
    if (m_materials.isEmpty() || lamellasText.trimmed().isEmpty()
        || heightText.trimmed().isEmpty()) {
        m_prompter.info(QStringLiteral("Не заполнены обязательные поля!"));
        return false;
    }
    // The model keeps at most kMaxSchemeIndex lamellas (a stored scheme loads no more).
    const std::optional<int> lamellas
        = checkedPositiveNumber(m_prompter, lamellasText, int(kMaxSchemeIndex));
    if (!lamellas)
        return false;
    const std::optional<int> height = checkedPositiveNumber(m_prompter, heightText, kMaxHeight);
    if (!height)
        return false;
    if (m_deltaY > 0) {
        const QString problem = wizardHeightProblem(*height, m_widthGL, m_deltaY, MaterialCount());
        if (!problem.isEmpty()) {
            m_prompter.info(problem);
            return false;
        }
    }
    m_lamellas = *lamellas;
    m_height = *height;
    return true;
}

} // namespace vorlan
