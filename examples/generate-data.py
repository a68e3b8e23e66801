#!/usr/bin/env python3
"""Writes sales.csv and customer.csv, the records of the sample databases.

Run it from this directory only to change the sample: the CSV files it
writes are kept in the repository. The output is the same on every run and
every machine (a fixed linear congruential generator, no library randomness).
"""

import csv
import datetime

STATE = 20260214  # seed


def rand(n):
    """A number from 0 to n - 1."""
    global STATE
    STATE = (STATE * 1103515245 + 12345) % 2**31
    return (STATE >> 8) % n


def pick(items):
    return items[rand(len(items))]


# region -> state -> [(city, zip prefix, area code)]
GEOGRAPHY = {
    "EAST": {
        "MA": [("Boston", "021", "617"), ("Worcester", "016", "508"), ("Springfield", "011", "413")],
        "NY": [("Albany", "122", "518"), ("Buffalo", "142", "716"), ("Rochester", "146", "716")],
        "CT": [("Hartford", "061", "203"), ("New Haven", "065", "203")],
        "PA": [("Philadelphia", "191", "215"), ("Pittsburgh", "152", "412")],
    },
    "SOUTH": {
        "GA": [("Atlanta", "303", "404"), ("Savannah", "314", "912")],
        "FL": [("Miami", "331", "305"), ("Orlando", "328", "407"), ("Tampa", "336", "813")],
        "TX": [("Dallas", "752", "214"), ("Houston", "770", "713"), ("Austin", "787", "512")],
        "NC": [("Raleigh", "276", "919"), ("Charlotte", "282", "704")],
    },
    "CENTRAL": {
        "IL": [("Chicago", "606", "312"), ("Peoria", "616", "309")],
        "OH": [("Columbus", "432", "614"), ("Cleveland", "441", "216"), ("Dayton", "454", "513")],
        "MI": [("Detroit", "482", "313"), ("Lansing", "489", "517")],
        "MN": [("Minneapolis", "554", "612"), ("Duluth", "558", "218")],
    },
    "WEST": {
        "CA": [("Los Angeles", "900", "213"), ("San Diego", "921", "619"), ("Sacramento", "958", "916")],
        "WA": [("Seattle", "981", "206"), ("Spokane", "992", "509")],
        "OR": [("Portland", "972", "503"), ("Eugene", "974", "503")],
        "CO": [("Denver", "802", "303"), ("Boulder", "803", "303")],
    },
}

LAST = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Miller", "Davis", "Garcia", "Wilson",
        "Anderson", "Taylor", "Thomas", "Moore", "Martin", "Jackson", "Thompson", "White", "Lopez",
        "Harris", "Clark", "Lewis", "Robinson", "Walker", "Young", "Allen", "King", "Wright",
        "Scott", "Hill", "Green", "Adams", "Baker", "Nelson", "Carter", "Mitchell", "Roberts",
        "Turner", "Phillips", "Campbell", "Parker", "Evans", "Edwards", "Collins", "Stewart",
        "Murphy", "Cook", "Rogers", "Morgan", "Cooper", "Peterson", "Reed", "Bailey", "Kelly",
        "Howard", "Kowalski", "O'Brien", "Nguyen", "Schmidt", "Rossi", "Novak"]
FIRST = ["John", "Mary", "Robert", "Linda", "James", "Susan", "David", "Karen", "Paul", "Nancy",
         "Mark", "Betty", "Steven", "Helen", "Edward", "Sandra", "Brian", "Donna", "Kevin", "Carol",
         "Gary", "Ruth", "Frank", "Sharon", "Scott", "Laura", "Eric", "Diane", "Peter", "Joyce"]
COMPANIES = ["Acme Tool Co", "Baystate Print", "Delta Freight", "Lakeside Clinic", "Summit Bank",
             "Pioneer Feed", "Harbor Marine", "Keystone Labs", "Granite Title", "Redwood Books"]
STREETS = ["Main St", "Elm St", "Oak Ave", "Maple Ave", "Park Rd", "Lake Dr", "Hill St",
           "Church St", "Mill Rd", "River Rd", "Cedar Ln", "Pine St", "Washington St", "State St"]

# CATEGORY# code -> price range in cents (the descriptions are in sales.def)
PRICES = {0: (500, 5000), 1: (89900, 349900), 2: (149900, 499900), 3: (19900, 149900),
          4: (14900, 79900), 5: (4900, 69900), 6: (900, 12900), 7: (25000, 120000),
          8: (15000, 60000), 9: (9900, 89900)}
CATEGORY_WEIGHTS = [0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 8, 9, 9]


def main():
    places = [(region, state, city, zip3, area)
              for region, states in GEOGRAPHY.items()
              for state, cities in states.items()
              for city, zip3, area in cities]

    customers = []
    used_names = set()
    for i in range(64):
        region, state, city, zip3, area = pick(places)
        while True:
            if rand(8) == 0:
                name = pick(COMPANIES)
            else:
                name = pick(LAST) + "~" + pick(FIRST)
            if name not in used_names and len(name) <= 16:
                used_names.add(name)
                break
        custno = "%06d" % (104000 + i * 37 + rand(30))
        address = "%d %s" % (1 + rand(1999), pick(STREETS))
        customers.append({
            "CUSTNO": custno, "NAME": name, "ADDRESS": address, "CITY": city,
            "STATE": state, "ZIP": zip3 + "%02d" % rand(100),
            "PHONE": "%s-555-%04d" % (area, rand(10000)), "REGION": region,
        })

    sales = []
    for day in sorted(rand(3 * 365) for _ in range(320)):
        date = (datetime.date(1988, 1, 4) + datetime.timedelta(days=day)).strftime("%Y%m%d")
        customer = customers[min(rand(64), rand(64))]  # some customers buy more often
        category = pick(CATEGORY_WEIGHTS)
        low, high = PRICES[category]
        cents = low + rand(high - low)
        sales.append({
            "REGION": customer["REGION"], "STATE": customer["STATE"], "CITY": customer["CITY"],
            "CUSTNO": customer["CUSTNO"], "NAME": customer["NAME"], "CATEGORY#": str(category),
            "DATE": date, "AMOUNT": "%8.2f" % (cents / 100),
        })

    sales_columns = ["REGION", "STATE", "CITY", "CUSTNO", "NAME", "CATEGORY#", "DATE", "AMOUNT"]
    with open("sales.csv", "w", newline="") as f:
        w = csv.DictWriter(f, sales_columns, lineterminator="\n")
        w.writeheader()
        w.writerows(sales)

    customer_columns = ["CUSTNO", "ADDRESS", "CITY", "STATE", "ZIP", "PHONE"]
    with open("customer.csv", "w", newline="") as f:
        w = csv.DictWriter(f, customer_columns, lineterminator="\n", extrasaction="ignore")
        w.writeheader()
        # By name, not by number: mkpcfile sorts the index by CUSTNO.
        w.writerows(sorted(customers, key=lambda c: c["NAME"]))


if __name__ == "__main__":
    main()
