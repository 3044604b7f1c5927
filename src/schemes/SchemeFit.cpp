/*
 * Fits a scheme to a product's size in millimetres by measuring the drawn size, choosing a lamella
 * count for the width and rescaling segment steps with integer rounding. spreadSteps does the
 * rounding: it splits a whole number of steps in proportion to weights, and scaleSegments applies
 * it to one list of segments. fitSchemeToSize first resamples the vertical lamellas, then gives
 * each of them the height in steps, then fits the horizontal strip to the new row width.
 * sizeMismatchText compares schemeSize with the product and builds the hint text.
 */
#include "schemes/SchemeFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vorlan {

namespace {

qint64 lamellaLength(const TArYacheika &lamella)
{
    // Summed in qint64 because callers multiply the total by a grid step in millimetres.
    qint64 steps = 0;
    for (const TYacheika &cell : lamella)
        steps += cell.count_delta;
    return steps;
}

// The segments scaled to total steps; the ones left with none are removed.
void scaleSegments(QList<TYacheika> &cells, int total)
{
    // Negative counts weigh nothing. With weights {1,1,1} and total 2 the result is {1,1,0}, so
    // the third segment is removed below.
    QList<int> weights;
    for (const TYacheika &cell : cells)
        weights << std::max(cell.count_delta, 0);
    const QList<int> steps = spreadSteps(weights, total);
    for (int i = 0; i < cells.size(); ++i)
        cells[i].count_delta = steps.at(i);
    cells.removeIf([](const TYacheika &cell) { return cell.count_delta <= 0; });
}

int nearestSteps(qint64 mm, int step)
{
    // Rounds to the nearest step, with halves going up: 250 mm with a 100 mm step gives 3. A step
    // of 0 or less gives 0 steps.
    return step > 0 ? int(std::llround(double(mm) / step)) : 0;
}

} // namespace

ProductSize schemeSize(const SchemeModel &model)
{
    const SchemeHeader &h = model.header;
    // Width is the longer of the strip and the row of lamellas; height is the strip's width plus
    // the longest lamella. Example: strip of 10×50 = 500 and 4 lamellas of 120 = 480 give width
    // 500; 20 steps of 10 plus width_GL 30 give height 230.
    qint64 strip = 0;
    for (const TYacheika &cell : model.CellsGL)
        strip += qint64(cell.count_delta) * h.delta_GL;
    qint64 longest = 0;
    for (const TArYacheika &lamella : model.CellsVL)
        longest = std::max(longest, lamellaLength(lamella) * h.delta_VL);
    const qint64 row = qint64(model.CellsVL.size()) * h.width_VL;
    return {int(std::max(strip, row)), int(h.width_GL + longest)};
}

int lamellaCountFor(int width, int widthVL)
{
    // A lamella width of 0 or less gives 1. Otherwise 1000 / 300 = 3.33 rounds to 3, and the count
    // is never below 1.
    if (widthVL <= 0)
        return 1;
    return std::max(1, int(std::llround(double(width) / widthVL)));
}

QList<int> spreadSteps(const QList<int> &weights, int total)
{
    const int n = int(weights.size());
    QList<int> steps(n, 0);
    if (n == 0 || total <= 0)
        return steps;
    qint64 sum = std::accumulate(weights.begin(), weights.end(), qint64(0));
    QList<qint64> w(weights.begin(), weights.end());
    // When all weights are zero the parts are shared equally.
    if (sum <= 0) {
        w.fill(1);
        sum = n;
    }
    // Rounded down first; the steps left go to the largest remainders, earlier ones first.
    QList<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    QList<qint64> remainder(n);
    int given = 0;
    for (int i = 0; i < n; ++i) {
        steps[i] = int(w[i] * total / sum);
        remainder[i] = w[i] * total % sum;
        given += steps[i];
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return remainder[a] > remainder[b]; });
    // Example {3,1} with total 5: the floors are 3 and 1, with remainders 3 and 1, so the one step
    // left goes to part 0, giving {4,1}.
    for (int k = 0; given < total; k = (k + 1) % n, ++given)
        ++steps[order[k]];
    // A part that had length keeps one step, taken from the longest part, while there are
    // enough steps.
    for (int i = 0; i < n; ++i) {
        if (w[i] <= 0 || steps[i] > 0)
            continue;
        // The first longest part gives up the step. Example {10,1} with total 5 rounds to {5,0},
        // and this pass turns it into {4,1}.
        const auto longest = std::max_element(steps.begin(), steps.end());
        if (*longest <= 1)
            break;
        --*longest;
        steps[i] = 1;
    }
    return steps;
}

void fitStripSteps(SchemeModel &model, int total)
{
    if (model.CellsGL.isEmpty())
        return;
    // Even a total of 0 leaves the strip at least one step.
    scaleSegments(model.CellsGL, std::max(total, 1));
}

FitResult fitSchemeToSize(SchemeModel &model, ProductSize size)
{
    FitResult result;
    const SchemeHeader &h = model.header;
    // When the size or a grid step is unusable, the model is left untouched and fitted stays
    // false.
    if (!size.isValid() || h.delta_VL <= 0 || h.delta_GL <= 0 || h.width_VL <= 0)
        return result;
    // The strip's width is not part of the lamella height. Example: 1230 mm, width_GL 30 and
    // delta_VL 10 give 120 steps.
    const int height = nearestSteps(qint64(size.height) - h.width_GL, h.delta_VL);
    if (height < 1)
        return result;

    const int oldCount = int(model.CellsVL.size());
    if (oldCount > 0) {
        const int count = std::min(lamellaCountFor(size.width, h.width_VL), int(kMaxSchemeIndex));
        QList<TArYacheika> lamellas;
        lamellas.reserve(count);
        for (int j = 0; j < count; ++j)
            lamellas << model.CellsVL.at(int(qint64(j) * oldCount / count));
        for (TArYacheika &lamella : lamellas)
            scaleSegments(lamella, height);
        // An empty lamella after the last one holding segments is not kept.
        while (!lamellas.isEmpty() && lamellas.last().isEmpty())
            lamellas.removeLast();
        model.CellsVL = lamellas;
    }
    const qint64 row
        = model.CellsVL.isEmpty() ? size.width : qint64(model.CellsVL.size()) * h.width_VL;
    fitStripSteps(model, std::max(nearestSteps(row, h.delta_GL), 1));

    result.fitted = true;
    result.lamellas = int(model.CellsVL.size());
    result.size = schemeSize(model);
    return result;
}

QString sizeMismatchText(const SchemeModel &model, ProductSize size)
{
    if (!size.isValid())
        return {};
    const ProductSize drawn = schemeSize(model);
    if (drawn == size)
        return {};
    return QStringLiteral("Размер схемы %1×%2 мм, размер изделия %3×%4 мм: "
                          "«Подогнать под размер изделия»")
        .arg(drawn.width)
        .arg(drawn.height)
        .arg(size.width)
        .arg(size.height);
}

} // namespace vorlan
