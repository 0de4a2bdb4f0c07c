// Small records in the shapes the back end and the data file use.
let next = 1;

export function business(fields = {}) {
  const n = next++;
  return {
    id: `node/${n}`,
    name: `Betrieb ${n}`,
    type: 'Tischlerei',
    cat: 'handwerk',
    address: `Hauptstraße ${n}, 33602 Bielefeld`,
    city: 'Bielefeld',
    phone: '',
    email: '',
    website: '',
    score: 100,
    reasons: ['Keine Website gefunden'],
    lat: 52.02,
    lon: 8.53,
    km: n / 10,
    ...fields,
  };
}

export function lead(fields = {}) {
  return {
    ...business(),
    place: 'Bielefeld',
    status: 'neu',
    note: '',
    follow: '',
    price: '',
    care: '',
    wonAt: '',
    mailOk: false,
    created: 1767225600000,
    updated: 1767225600000,
    ...fields,
  };
}

export const byId = (list) => Object.fromEntries(list.map((l) => [l.id, l]));
