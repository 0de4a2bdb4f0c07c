// The sender's settings and a lead as the letters and e-mails are written for them.
export const SENDER = Object.freeze({
  name: 'Jana Berg',
  street: 'Lindenweg 4',
  city: '33602 Bielefeld',
  phone: '0521 123456',
  email: 'jana@example.de',
  web: 'example.de/betriebe',
  price: '1500',
  care: '39',
});

// A checked chance whose website has two faults, and who allowed an e-mail.
export const LEAD = Object.freeze({
  name: 'Bäckerei Sonne',
  type: 'Bäckerei',
  status: 'geprueft',
  address: 'Hauptstraße 1, 33602 Bielefeld',
  city: 'Bielefeld',
  place: 'Bielefeld',
  website: 'http://baeckerei-sonne.de',
  reasons: Object.freeze(['Nicht fürs Handy gebaut', 'Keine Verschlüsselung (kein https)']),
  email: 'info@sonne.de',
  mailOk: true,
});
