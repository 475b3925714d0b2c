#!/usr/bin/python3
"""Lays out a demonstration server tree as the wholesaler's server keeps it: the client's configuration line,
the suppliers' file, a price list of 20,000 lines dated today (a zlib stream in Windows-1251 with CR LF),
the "version" file and the folders the client writes into."""

import os
import random
import sys
import zlib

CLIENT = "DEMO01"
VERSION = "1.9.82"


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text(lines):
    return ("\r\n".join(lines) + "\r\n").encode("cp1251")


def main(root):
    # Code, price list 0, region, vital-drug caps, name, no branch, branch name, discount, full name,
    # five unread fields, the pharmacy margin (-1: none).
    config = [CLIENT, "0", "Демонстрационный район", "25", "20", "15", "Аптека «Демо»", "0", "",
              "0", "ООО «Аптека Демо»", "", "", "", "", "", "-1", "-1"]
    write(os.path.join(root, CLIENT + ".ini"), text([";".join(config)]))

    suppliers = [
        ["ООО Зельвано", "Общество с ограниченной ответственностью «Зельвано»", "г. Демо, ул. Складская, 1",
         "40702810000000000001", "АО «Демобанк»", "30101810000000000001", "044500001", "Иванов И. И.",
         "Петрова П. П.", "Сидоров С. С."],
    ]
    write(os.path.join(root, "Contractors.abf"), text(["\t".join(s) for s in suppliers]))

    rnd = random.Random(7)
    forms = ["табл. 10 мг №20", "табл. 500 мг №10", "капс. 250 мг №16", "р-р д/ин. 2 мл №10", "мазь 30 г",
             "сироп 100 мл", "капли глазные 10 мл", "порошок 5 г №10", "гель 50 г", "спрей назальный 15 мл"]
    names = ["Аспирин", "Анальгин", "Парацетамол", "Ибупрофен", "Амоксициллин", "Лоратадин", "Омепразол",
             "Цитрамон", "Но-шпа", "Валидол", "Корвалол", "Нафтизин", "Ацикловир", "Мезим", "Смекта",
             "Бинт стерильный", "Пластырь", "Вата", "Шиповник", "Ромашка"]
    makers = ["Фармстандарт", "O'Neil Pharma", "Биохимик", "Озон", "Вертекс", "Татхимфарм", "Медисорб"]
    lines = []
    for i in range(20000):
        name = "%s %s (%d)" % (rnd.choice(names).upper(), rnd.choice(forms), i + 1)
        price = "%.2f" % rnd.uniform(8, 4000)
        group = str(rnd.randint(1, 13))
        jv = "True" if rnd.random() < 0.3 else "False"
        fields = [
            name,                                  # name
            "%06d" % (100000 + i),                 # code
            rnd.choice(["1", "10", "20", "50"]),   # pack
            "%02d.%02d.%d" % (rnd.randint(1, 28), rnd.randint(1, 12), rnd.randint(2027, 2030)),
            rnd.choice(makers),                    # producer
            str(rnd.randint(0, 500)),              # balance
            price,                                 # source price with "."
            rnd.choice(["1", "5", "10"]),          # prepacking
            " ",                                   # prn
            jv,                                    # jv
            str(rnd.choice([0, 0, 0, 2, 5])),      # limit
            group,                                 # gr
            " ",                                   # dag
            " " if rnd.random() < 0.8 else "Хранить в сухом месте",
            " " if rnd.random() < 0.95 else "Акция: 2 по цене 1",
            "46%011d" % rnd.randint(0, 10 ** 11 - 1),
            " " if rnd.random() < 0.9 else "Холод",
            rnd.choice(names),                     # mnn
            str(rnd.choice([0, 0, 1])),            # mark
            "1" if rnd.random() < 0.02 else "0",   # deficit
        ]
        lines.append(";".join(fields))
    write(os.path.join(root, "PriceOb.abf"), zlib.compress(text(lines)))

    write(os.path.join(root, "version"), (VERSION + "\r\n").encode("ascii"))
    for folder in ("log", "ClientUpdates", "announcement", "rejections"):
        os.makedirs(os.path.join(root, folder), exist_ok=True)


if __name__ == "__main__":
    main(sys.argv[1])
