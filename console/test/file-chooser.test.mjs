// The file chooser's reading of the plug-in's request, without a browser.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { parentOf, parseFilter, splitStart } from '../file-chooser.js';

test('the filter gives the file types, all files when it names none', () => {
  assert.deepEqual(parseFilter('Data Files (*.dat)|*.dat||'), [{ label: 'Data Files (*.dat)', patterns: '*.dat' }]);
  assert.deepEqual(parseFilter('A (*.a;*.b)|*.a;*.b|All (*.*)|*.*||').map((t) => t.patterns), ['*.a;*.b', '*.*']);
  assert.deepEqual(parseFilter('').map((t) => t.patterns), ['*']);
});

test('the start path names a folder and a name; a mask names only the folder', () => {
  const cases = [
    ['C:\\KvSorrel\\Vireo\\LogFiles\\demo.dat', 'C:\\KvSorrel\\Vireo\\LogFiles', 'demo.dat'],
    ['C:\\KvSorrel\\Vireo\\LogFiles\\*.dat', 'C:\\KvSorrel\\Vireo\\LogFiles', ''],
    ['C:\\KvSorrel\\', 'C:\\KvSorrel', ''],
    ['', 'C:', ''],
  ];
  for (const [path, folder, name] of cases) assert.deepEqual(splitStart(path), { folder, name }, path);
});

test('Up stops at the drive', () => {
  assert.equal(parentOf('C:\\KvSorrel\\Vireo'), 'C:\\KvSorrel');
  assert.equal(parentOf('C:\\KvSorrel\\'), 'C:');
  assert.equal(parentOf('C:'), 'C:');
});
