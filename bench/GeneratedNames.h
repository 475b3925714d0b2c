/*
 * Builds pseudo-random product-like words from a fixed syllable list; a generator seeded the same
 * way yields the same words.
 */
#pragma once

#include <QRandomGenerator>
#include <QString>
#include <QStringList>

// Product-like Cyrillic words for the generated price lists of the benchmarks.
inline QString word(QRandomGenerator& random)
{
    static const QStringList syllables = {"ас", "пи",  "рин", "ан", "аль", "гин", "бин", "то",
                                          "ва", "ме",  "ди",  "ка", "ли",  "зол", "ним", "ё",
                                          "ко", "сол", "фен", "ур", "тра", "цил", "ок",  "са"};
    QString w;
    // bounded(3) gives 0 to 2, so each word has 2 to 4 syllables.
    const int n = 2 + random.bounded(3);
    for (int i = 0; i < n; ++i)
        w += syllables[random.bounded(syllables.size())];
    // Only the first letter is capitalised.
    w[0] = w[0].toUpper();
    return w;
}
