// The file chooser a person answers: the folders and matching files of a folder of the
// simulated disk (listed by velmont-sim, within its root), a name field, the file types of
// the plug-in's filter, Up and Cancel. The chosen path goes back through `choose`, which
// adds the default extension to a name without one, as the platform's chooser does.
import { element } from './dom.js';

// "Data Files (*.dat)|*.dat||" -> [{label, patterns}]
export function parseFilter(filter) {
  const parts = (filter || '').split('|');
  const types = [];
  for (let i = 0; i + 1 < parts.length; i += 2) {
    if (parts[i] && parts[i + 1]) types.push({ label: parts[i], patterns: parts[i + 1] });
  }
  return types.length ? types : [{ label: 'All Files (*.*)', patterns: '*' }];
}

// The folder and the name an initial path names: "C:\x\y.dat" -> C:\x and y.dat; a
// trailing "\" or a mask ("*.dat") names only the folder.
export function splitStart(path) {
  const text = path || '';
  const slash = text.lastIndexOf('\\');
  const folder = slash < 0 ? text : text.slice(0, slash) || text.slice(0, 1);
  const name = slash < 0 ? '' : text.slice(slash + 1);
  return { folder: folder || 'C:', name: /[*?]/.test(name) ? '' : name };
}

// The folder above `folder`; the same folder at a drive's top.
export function parentOf(folder) {
  const trimmed = folder.replace(/\\+$/, '');
  const slash = trimmed.lastIndexOf('\\');
  return slash < 0 ? trimmed : trimmed.slice(0, slash);
}

const joinPath = (folder, name) => `${folder.replace(/\\+$/, '')}\\${name}`;
const isAbsolute = (name) => /^[A-Za-z]:/.test(name);

export class FileChooserPanel {
  // `request` sends a protocol object; `answer(paths)` sends the `choose` and closes.
  constructor(chooser, request, answer) {
    this.chooser = chooser;
    this.request = request;
    this.answer = answer;
    this.types = parseFilter(chooser.filter);
    const start = splitStart(chooser.path);
    this.folder = start.folder;
    this.listing = { folders: [], files: [] };

    this.panel = element('div', 'modal fileChooser');
    this.panel.setAttribute('role', 'dialog');
    this.panel.append(element('header', 'titleBar', chooser.title || (chooser.save ? 'Save As' : 'Open')));
    const body = element('div', 'modalBody');
    const where = element('div', 'lookIn');
    this.folderText = element('span', 'folder');
    this.up = element('button', 'up', 'Up');
    this.up.type = 'button';
    this.up.addEventListener('click', () => this.open(parentOf(this.folder)));
    where.append(element('span', '', 'Look in: '), this.folderText, this.up);
    this.list = element('select', 'entries');
    this.list.size = 10;
    this.list.addEventListener('change', () => this.picked());
    this.list.addEventListener('dblclick', () => this.enter());
    this.list.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        this.enter();
      } else if (event.key === 'Backspace') {
        event.preventDefault();
        this.open(parentOf(this.folder));
      }
    });
    this.name = element('input', 'name');
    this.name.type = 'text';
    this.name.spellcheck = false;
    this.name.value = start.name;
    this.name.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') this.accept();
    });
    this.type = element('select', 'types');
    this.types.forEach((type) => this.type.append(element('option', '', type.label)));
    this.type.addEventListener('change', () => this.open(this.folder));
    this.note = element('p', 'note');
    const nameRow = element('label', 'nameRow');
    nameRow.append(element('span', '', 'File name: '), this.name);
    const typeRow = element('label', 'typeRow');
    typeRow.append(element('span', '', 'Files of type: '), this.type);
    body.append(where, this.list, nameRow, typeRow, this.note);
    this.panel.append(body);
    const buttons = element('div', 'buttons');
    this.ok = element('button', 'default', chooser.save ? 'Save' : 'Open');
    this.ok.type = 'button';
    this.ok.dataset.answer = 'choose';
    this.ok.addEventListener('click', () => this.accept());
    const cancel = element('button', '', 'Cancel');
    cancel.type = 'button';
    cancel.dataset.answer = 'cancel';
    cancel.addEventListener('click', () => this.answer([null]));
    buttons.append(this.ok, cancel);
    this.panel.append(buttons);
    this.panel.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') this.answer([null]);
    });
  }

  // Lists `folder`; a folder that cannot be listed leaves the last listing and says why.
  async open(folder) {
    const reply = await this.request({ op: 'listFolder', path: folder, filter: this.types[this.type.selectedIndex || 0].patterns });
    if (!reply.ok) {
      this.note.textContent = reply.error;
      return false;
    }
    this.note.textContent = '';
    this.folder = reply.path;
    this.listing = reply;
    this.folderText.textContent = this.folder;
    this.list.replaceChildren(
      ...reply.folders.map((name) => {
        const option = element('option', 'folder', `[${name}]`);
        option.dataset.folder = name;
        return option;
      }),
      ...reply.files.map((file) => {
        const option = element('option', 'file', `${file.name}  (${file.size} bytes)`);
        option.dataset.file = file.name;
        return option;
      }),
    );
    return true;
  }

  // The start folder, or the nearest one above it that lists.
  async start() {
    let folder = this.folder;
    for (;;) {
      if (await this.open(folder)) return;
      const up = parentOf(folder);
      if (up === folder) return;
      folder = up;
    }
  }

  selected() {
    const option = this.list.options[this.list.selectedIndex];
    return option ? option.dataset : null;
  }

  picked() {
    const entry = this.selected();
    if (entry && entry.file) this.name.value = entry.file;
  }

  enter() {
    const entry = this.selected();
    if (entry && entry.folder) this.open(joinPath(this.folder, entry.folder));
    else if (entry && entry.file) this.accept();
  }

  accept() {
    const name = this.name.value.trim();
    if (!name) return;
    const path = isAbsolute(name) ? name : joinPath(this.folder, name);
    const folderNamed = this.listing.folders.find((f) => f.toLowerCase() === name.toLowerCase());
    if (folderNamed && !isAbsolute(name)) {
      this.name.value = '';
      this.open(path);
      return;
    }
    this.answer([path]);
  }
}
