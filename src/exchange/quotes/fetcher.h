// What a price fetcher prints, run for one symbol: any quote form (bean-price's beancount,
// pricehist's ledger lines or CSV), of which only the quotes of the symbol asked for, or of
// the series' own name, count: ReadFetchedQuotes (quotes.h).
#pragma once
