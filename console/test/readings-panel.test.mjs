// The readings panel's reading of a record typed by hand, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { parseRecord } from '../readings-panel.js';

test('a record takes numbers and the three special values, by member', () => {
  assert.deepEqual(parseRecord('imbalance=0.5, resistance=readFailed  userTemperature=nan coil=-1e-3 field=inf'), {
    record: { imbalance: 0.5, resistance: 'readFailed', userTemperature: 'nan', coil: -0.001, field: 'inf' },
  });
});

test('a member no reading has, a value that is no number and an empty record are refused', () => {
  for (const text of ['bridge=1', 'imbalance=1.2.3', 'imbalance=NaN', 'imbalance=', 'imbalance', 'a=b=c', '', '  ']) {
    assert.ok(parseRecord(text).error, text);
  }
});
